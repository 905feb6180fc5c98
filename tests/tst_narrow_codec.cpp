#include <QTest>

#include "platform/narrow_codec.h"

using namespace vostrel;

class TstNarrowCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The program's two code pages: CP932 for every name of Shift_JIS, UTF-8 for any other
    // code set a locale may have. A third family (EUC-JP's, say) that came back would show
    // here, as would CP932 gone.
    void codePage_data() {
        QTest::addColumn<QByteArray>("codeSet");
        QTest::addColumn<bool>("cp932");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << false;
        // Every name of Shift_JIS is Windows' CP932 to the converter, and MS932 to a reader:
        // the one name that Python, Perl, iconv and the WHATWG list all read as CP932.
        for (const char *name : {"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"})
            QTest::newRow(name) << QByteArray(name) << true;
        for (const char *name : {"ANSI_X3.4-1968", "EUC-JP", "ISO-8859-1", "GB18030", "BIG5",
                                 "EUC-KR", "NO-SUCH-SET", ""})
            QTest::addRow("%s: UTF-8", name) << QByteArray(name) << false;
    }
    void codePage() {
        QFETCH(QByteArray, codeSet);
        QFETCH(bool, cp932);
        const NarrowCodec codec(codeSet);
        QCOMPARE(codec.isCp932(), cp932);
        QCOMPARE(codec.name(), QByteArray(cp932 ? "CP932" : "UTF-8"));
        QCOMPARE(codec.mimeName(), QByteArray(cp932 ? "MS932" : "UTF-8"));
        // The bytes say which it is: the NEC row, which plain Shift_JIS lacks; and a
        // Japanese text that CP932 reads whole, which is no UTF-8.
        const QString text = QStringLiteral("①件名");
        const QByteArray bytes = codec.encode(text);
        QCOMPARE(bytes, cp932 ? QByteArray("\x87\x40\x8c\x8f\x96\xbc") : text.toUtf8());
        bool ok = false;
        QCOMPARE(codec.decode(bytes, &ok), text);
        QVERIFY(ok);
        QCOMPARE(codec.charSize(bytes, 0), qsizetype(cp932 ? 2 : 3));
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

    // What CP932 cannot hold is written as "?", one for each character, as the older tool's
    // platform wrote it; never bytes that a decoder refuses.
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

    // Bytes that are no character: U+FFFD and not ok, also for a character cut off at the
    // end of the bytes (a write cut short), which is no character waiting for more.
    void invalidBytes_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8, 0xFF") << QByteArray("UTF-8")
                                     << QByteArray("a\xff"
                                                   "b")
                                     << "a\uFFFDb";
        QTest::newRow("UTF-8, cut after two bytes of three")
            << QByteArray("UTF-8") << QByteArray("a\xe3\x81") << "a\uFFFD\uFFFD";
        QTest::newRow("CP932, 0x80") << QByteArray("CP932")
                                     << QByteArray("a\x80"
                                                   "b")
                                     << "a\uFFFDb";
        QTest::newRow("CP932, a lead byte and a blank")
            << QByteArray("CP932") << QByteArray("a\x81 b") << "a\uFFFD b";
        QTest::newRow("CP932, cut after a lead byte")
            << QByteArray("CP932") << QByteArray("\x82\xa0\x82") << "\u3042\uFFFD";
        QTest::newRow("CP932, a lead byte before 0x7F")
            << QByteArray("CP932") << QByteArray("\x82\x7f") << "\uFFFD\x7f";
        QTest::newRow("Shift_JIS by another name")
            << QByteArray("SHIFT_JIS") << QByteArray("\xfd") << "\uFFFD";
    }
    void invalidBytes() {
        QFETCH(QByteArray, codePage);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        bool ok = true;
        QCOMPARE(NarrowCodec(codePage).decode(bytes, &ok), text);
        QVERIFY(!ok);
    }

    // Windows reads every byte below 0x80 of CP932 as the ASCII character of its value, and
    // writes each such character as that byte: also the three control codes that IBM's
    // code pages have in another order (a DOS editor's Ctrl+Z at the end of a file).
    void cp932ControlCodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0x1A, Ctrl+Z") << QByteArray("a\x1a") << "a\x1a";
        QTest::newRow("0x1C") << QByteArray("\x1c") << "\x1c";
        QTest::newRow("0x7F, DEL") << QByteArray("\x7f") << "\x7f";
        QTest::newRow("beside characters of two bytes")
            << QByteArray("\x82\xa0\x1a\x82\xa0\x7f\x1c\x82\xa0")
            << "\u3042\x1a\u3042\x7f\x1c\u3042";
        QString all;
        QByteArray allBytes;
        for (int c = 0; c < 0x80; ++c) {
            all += QChar(c);
            allBytes += char(c);
        }
        QTest::newRow("all of ASCII") << allBytes << all;
    }
    void cp932ControlCodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        for (const char *name : {"CP932", "SHIFT_JIS"}) {
            const NarrowCodec cp932(name);
            bool ok = false;
            QCOMPARE(cp932.decode(bytes, &ok), text);
            QVERIFY(ok);
            QCOMPARE(cp932.encode(text), bytes);
        }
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
