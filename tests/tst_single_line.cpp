/*
 * Checks on plain strings how line breaks are taken out of text bound for a one-line field. One
 * pair of slots feeds a whole inserted text to singleLine. The other gives singleLineAfterEdit the
 * field before and after an edit plus the cursor, and expects the cleaned text and the cursor
 * moved to match. QTest runs each test slot once per row of the _data slot that shares its name.
 */
#include <QTest>

#include "platform/single_line.h"

using namespace vostrel;

class TstSingleLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inserted_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("trailing CR LF of a copied address") << "carol@example.test\r\n"
                                                            << "carol@example.test";
        QTest::newRow("two lines become one") << "Line one\r\nLine two"
                                              << "Line one Line two";
        QTest::newRow("lone CR inside") << "a\rb"
                                        << "a b";
        QTest::newRow("lone LF inside") << "a\nb"
                                        << "a b";
        // Six break characters in a row give one blank, not one per CR LF pair.
        QTest::newRow("a run of breaks is one blank") << "a\r\n\r\n\n\rb"
                                                      << "a b";
        QTest::newRow("breaks at both ends go") << "\r\n\rx\n"
                                                << "x";
        // Only breaks are trimmed or merged; blanks at the ends and doubled blanks must survive,
        // so QString::trimmed() or simplified() would fail here.
        QTest::newRow("blanks are kept") << " a  b "
                                         << " a  b ";
        QTest::newRow("only breaks") << "\r\n"
                                     << "";
    }
    void inserted() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(singleLine(in), out);
    }

    void edit_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("cursorOut");
        QTest::newRow("pasted at the end") << "mail: "
                                           << "mail: carol@example.test\r\n"
                                           << 26 << "mail: carol@example.test" << 24;
        // The cursor marks the end of the paste: the five characters before it shrink to "x", so
        // it moves from 6 to 2.
        QTest::newRow("pasted in the middle: its own ends go") << "AB"
                                                               << "A\r\nx\r\nB" << 6 << "AxB" << 2;
        QTest::newRow("pasted in the middle: inside becomes a blank")
            << "AB"
            << "Ax\r\nyB" << 5 << "Ax yB" << 4;
        QTest::newRow("pasted over everything")
            << "old"
            << "Line one\r\nLine two\r" << 19 << "Line one Line two" << 17;
        QTest::newRow("no break: unchanged") << "ab"
                                             << "abc" << 3 << "abc" << 3;
        // The break is the whole insertion, so it vanishes, whereas the same "a\rb" given to
        // singleLine keeps a blank.
        QTest::newRow("a lone CR pasted inside a word") << "ab"
                                                        << "a\rb" << 2 << "ab" << 1;
        QTest::newRow("a lone CR inside a paste") << "ab"
                                                  << "ax\ryb" << 4 << "ax yb" << 4;
        // "b" CR LF "b" pasted between "a" and "b": the paste's end is the text after the
        // cursor, and only the cursor tells where the paste stands.
        QTest::newRow("a paste whose end repeats the text after the cursor")
            << "ab"
            << "ab\r\nbb" << 5 << "ab bb" << 4;
        // Matching the unchanged tail first would take "ab" as old text and leave "aa\r\n" as the
        // paste, giving "aaab".
        QTest::newRow("a paste whose start repeats the text before the cursor")
            << "ab"
            << "aa\r\nab" << 5 << "aa ab" << 4;
    }
    void edit() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        QFETCH(QString, out);
        QFETCH(int, cursorOut);
        // The cursor goes in by address and is rewritten by the call, so it is compared only
        // afterwards.
        QCOMPARE(singleLineAfterEdit(before, after, &cursor), out);
        QCOMPARE(cursor, cursorOut);
    }
};

QTEST_APPLESS_MAIN(TstSingleLine)
#include "tst_single_line.moc"
