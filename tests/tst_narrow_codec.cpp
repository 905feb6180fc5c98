#include <QTest>

#include "platform/narrow_codec.h"

using namespace vostrel;

class TstNarrowCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codePage_data() {
        QTest::addColumn<QByteArray>("codeSet");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QByteArray>("mimeName");
        QTest::addColumn<bool>("cp932");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("UTF-8") << QByteArray("UTF-8")
                               << false;
        QTest::newRow("C locale ASCII")
            << QByteArray("ANSI_X3.4-1968") << QByteArray("UTF-8") << QByteArray("UTF-8") << false;
        // Every name of Shift_JIS is Windows' CP932 to the converter.
        for (const char *name : {"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"})
            QTest::newRow(name) << QByteArray(name) << QByteArray(name) << QByteArray("Shift_JIS")
                                << true;
        QTest::newRow("EUC-JP stays")
            << QByteArray("EUC-JP") << QByteArray("EUC-JP") << QByteArray("EUC-JP") << false;
        QTest::newRow("unknown") << QByteArray("NO-SUCH-SET") << QByteArray("UTF-8")
                                 << QByteArray("UTF-8") << false;
    }
    void codePage() {
        QFETCH(QByteArray, codeSet);
        QFETCH(QByteArray, codePage);
        QFETCH(QByteArray, mimeName);
        QFETCH(bool, cp932);
        QCOMPARE(NarrowCodec::codePageFor(codeSet), codePage);
        const NarrowCodec codec(codePage);
        QCOMPARE(codec.mimeName(), mimeName);
        QCOMPARE(codec.isCp932(), cp932);
        if (cp932) // the NEC row, which plain Shift_JIS lacks
            QCOMPARE(codec.encode(QStringLiteral("①")), QByteArray("\x87\x40"));
    }

    void cp932RoundTrip() {
        const NarrowCodec cp932("CP932");
        // NEC and IBM extensions that plain Shift_JIS lacks.
        const QString text = QStringLiteral("送信テスト①～髙");
        const QByteArray bytes = cp932.encode(text);
        QCOMPARE(bytes.left(4), QByteArray("\x91\x97\x90\x4d"));
        bool ok = false;
        QCOMPARE(cp932.decode(bytes, &ok), text);
        QVERIFY(ok);
    }

    void cp932Substitutions_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("wave dash") << "9:00\u301C17:00"
                                   << QByteArray("9:00\x81\x60"
                                                 "17:00")
                                   << "9:00\uFF5E17:00";
        QTest::newRow("minus sign") << "\u2212" << QByteArray("\x81\x7C") << "\uFF0D";
        QTest::newRow("double vertical line") << "\u2016" << QByteArray("\x81\x61") << "\u2225";
        QTest::newRow("em dash") << "\u2014" << QByteArray("\x81\x5C") << "\u2015";
        QTest::newRow("cent") << "\u00A2" << QByteArray("\x81\x91") << "\uFFE0";
        QTest::newRow("pound") << "\u00A3" << QByteArray("\x81\x92") << "\uFFE1";
        QTest::newRow("not") << "\u00AC" << QByteArray("\x81\xCA") << "\uFFE2";
        QTest::newRow("Windows forms unchanged")
            << "\uFF5E\uFF0D" << QByteArray("\x81\x60\x81\x7C") << "\uFF5E\uFF0D";
    }
    void cp932Substitutions() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, readBack);
        const NarrowCodec cp932("CP932");
        QCOMPARE(cp932.encode(typed), bytes);
        bool ok = false;
        QCOMPARE(cp932.decode(bytes, &ok), readBack);
        QVERIFY(ok);
        // Other code pages take them as they are.
        QCOMPARE(NarrowCodec("UTF-8").encode(typed), typed.toUtf8());
    }

    // What a legacy code page cannot hold is written as "?", one for each character, as the
    // older tool's platform wrote it; never bytes that a decoder refuses.
    void lackedCharacters_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("emoji, one character of two UTF-16 units")
            << QByteArray("CP932") << "a\U0001F600b" << QByteArray("a?b");
        QTest::newRow("n with tilde")
            << QByteArray("CP932") << "Espa\u00F1a" << QByteArray("Espa?a");
        QTest::newRow("Hangul") << QByteArray("CP932") << "\uD55C" << QByteArray("?");
        QTest::newRow("yen sign") << QByteArray("CP932") << "\u00A5100" << QByteArray("?100");
        QTest::newRow("decomposed ka and voiced mark")
            << QByteArray("CP932") << "\u304B\u3099" << QByteArray("\x82\xA9?");
        QTest::newRow("beside a mapped substitution")
            << QByteArray("CP932") << "\u301C\U0001F600" << QByteArray("\x81\x60?");
        QTest::newRow("a NUL of the text's own stays a NUL")
            << QByteArray("CP932") << QString("x") + QChar(0) + "\U0001F600"
            << QByteArray("x\0?", 3);
        QTest::newRow("EUC-JP too")
            << QByteArray("EUC-JP") << "\u3042\U0001F600" << QByteArray("\xA4\xA2?");
        QTest::newRow("UTF-8 holds them all")
            << QByteArray("UTF-8") << "\U0001F600\u00F1" << QByteArray("\xF0\x9F\x98\x80\xC3\xB1");
    }
    void lackedCharacters() {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        const NarrowCodec codec(codePage);
        QCOMPARE(codec.encode(typed), bytes);
        bool ok = false;
        codec.decode(bytes, &ok);
        QVERIFY(ok);
        // The same inside a long text: every other character where it was.
        const QString around = QString(5000, u'\u3042');
        QCOMPARE(codec.encode(around + typed + around),
                 codec.encode(around) + bytes + codec.encode(around));
    }

    // Where a long CP932 line may be cut: never inside a character of two bytes. A lead
    // byte at each edge of its range stands just before the cut.
    void cp932CutAtLeadBytes_data() {
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("size"); // of the character it begins
        QTest::newRow("0x80: one byte") << 0x80 << 1;
        QTest::newRow("0x81: first lead byte") << 0x81 << 2;
        QTest::newRow("0x9F: last of the first range") << 0x9F << 2;
        QTest::newRow("0xA0: one byte") << 0xA0 << 1;
        QTest::newRow("0xA1: first half-width katakana") << 0xA1 << 1;
        QTest::newRow("0xDF: last half-width katakana") << 0xDF << 1;
        QTest::newRow("0xE0: first of the second range") << 0xE0 << 2;
        QTest::newRow("0xFC: last lead byte") << 0xFC << 2;
        QTest::newRow("0xFD: one byte") << 0xFD << 1;
    }
    void cp932CutAtLeadBytes() {
        QFETCH(int, lead);
        QFETCH(int, size);
        const NarrowCodec cp932("CP932");
        // 997 ASCII bytes, the lead byte at offset 997, a trail byte, more ASCII: the cut at
        // 998 takes the lead byte along only if it is a character of its own.
        const QByteArray line = QByteArray(997, 'a') + char(lead) + '\x40' + QByteArray(10, 'b');
        QCOMPARE(cp932.charSize(line, 997), qsizetype(size));
        QCOMPARE(cp932.wholeCharsEnd(line, 0, 998), qsizetype(size == 2 ? 997 : 998));
        // The same from a start that is itself the lead byte.
        QCOMPARE(cp932.wholeCharsEnd(line, 997, 1), qsizetype(size == 2 ? 997 : 998));
    }

    void invalidBytes() {
        bool ok = true;
        const QString text = NarrowCodec("UTF-8").decode("a\xff"
                                                         "b",
                                                         &ok);
        QVERIFY(!ok);
        QCOMPARE(text, QString("a\uFFFDb"));
    }

    void systemFollowsLocale() {
        qputenv("LC_ALL", "C");
        QCOMPARE(NarrowCodec::system().name(), QByteArray("UTF-8"));
        qputenv("LC_ALL", "C.UTF-8");
        QCOMPARE(NarrowCodec::system().name(), QByteArray("UTF-8"));
    }
};

QTEST_APPLESS_MAIN(TstNarrowCodec)
#include "tst_narrow_codec.moc"
