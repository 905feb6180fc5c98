#include <QTest>

#include "mail/smtp_wire.h"

using namespace vostrel;

namespace {

QByteArray repeated(const QString &s, int n) {
    return s.repeated(n).toUtf8();
}

} // namespace

class TstSmtpWire : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void helo_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("line");
        QTest::newRow("domain") << "me@example.com"
                                << "HELO example.com\r\n";
        QTest::newRow("no at: whole sender") << "localpart"
                                             << "HELO localpart\r\n";
        QTest::newRow("two at signs: after the first") << "a@b@c"
                                                       << "HELO b@c\r\n";
        QTest::newRow("at last: nothing behind the blank") << "me@"
                                                           << "HELO \r\n";
        QTest::newRow("full-width at is not an at") << "me＠example.com"
                                                    << "HELO me＠example.com\r\n";
        QTest::newRow("CR LF in the sender removed") << "me@ex\r\nRSET"
                                                     << "HELO exRSET\r\n";
        QTest::newRow("lone CR removed") << "me@ex\r"
                                         << "HELO ex\r\n";
        QTest::newRow("in angle brackets") << "<alice@example.test>"
                                           << "HELO example.test\r\n";
        QTest::newRow("with a name") << "Alice <alice@example.test>"
                                     << "HELO example.test\r\n";
        QTest::newRow("blanks around") << "  me@example.com \t"
                                       << "HELO example.com\r\n";
    }
    void helo() {
        QFETCH(QString, sender);
        QFETCH(QString, line);
        QCOMPARE(wire::heloLine(sender), line);
    }

    void envelope_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain address: angle brackets, no blank") << "a@b"
                                                                 << "<a@b>";
        QTest::newRow("already in angle brackets: not doubled") << "<a@b>"
                                                                << "<a@b>";
        QTest::newRow("name and address") << "Alice <alice@example.test>"
                                          << "<alice@example.test>";
        QTest::newRow("quoted name with brackets") << "\"A <x>\" <a@b>"
                                                   << "<a@b>";
        QTest::newRow("blanks around") << " bob@example.net "
                                       << "<bob@example.net>";
        QTest::newRow("blanks inside the brackets") << "Bob < bob@example.net >"
                                                    << "<bob@example.net>";
        QTest::newRow("one bracket only: wrapped") << "<a@b"
                                                   << "<<a@b>";
        QTest::newRow("CR LF removed: one command, one address") << "c@d\r\nRCPT TO:<evil@x>"
                                                                 << "<evil@x>";
        QTest::newRow("trailing CR LF of a paste") << "carol@example.test\r\n"
                                                   << "<carol@example.test>";
        QTest::newRow("empty") << ""
                               << "<>";
    }
    void envelope() {
        QFETCH(QString, address);
        QFETCH(QString, path);
        QCOMPARE(wire::mailFromLine(address), "MAIL FROM:" + path + "\r\n");
        QCOMPARE(wire::rcptToLine(address), "RCPT TO:" + path + "\r\n");
    }

    void commands() {
        QCOMPARE(wire::dataLine(), QString("DATA\r\n"));
        QCOMPARE(wire::quitLine(), QString("QUIT\r\n"));
    }

    void message_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("subjectOnWire"); // after "Subject: ", with its CR LF
        QTest::addColumn<QByteArray>("bodyOnWire");
        const QByteArray utf8 = "UTF-8";
        const QByteArray cp932 = "CP932";
        const QByteArray s = "s\r\n";

        QTest::newRow("two lines") << utf8 << "s"
                                   << "a\r\nb" << s << QByteArray("a\r\nb\r\n");
        QTest::newRow("empty body: one empty line") << utf8 << "s"
                                                    << "" << s << QByteArray("\r\n");
        QTest::newRow("ends with CR LF: empty line before the dot") << utf8 << "s"
                                                                    << "a\r\n"
                                                                    << s << QByteArray("a\r\n\r\n");
        QTest::newRow("lone dot doubled") << utf8 << "s"
                                          << "a\r\n.\r\nb" << s << QByteArray("a\r\n..\r\nb\r\n");
        QTest::newRow("two dots get a third") << utf8 << "s"
                                              << "..x" << s << QByteArray("...x\r\n");
        QTest::newRow("dot inside a line untouched")
            << utf8 << "s"
            << "a.b\r\n x." << s << QByteArray("a.b\r\n x.\r\n");
        QTest::newRow("bare LF becomes CR LF") << utf8 << "s"
                                               << "a\nb" << s << QByteArray("a\r\nb\r\n");
        QTest::newRow("bare CR becomes CR LF") << utf8 << "s"
                                               << "a\rb" << s << QByteArray("a\r\nb\r\n");
        QTest::newRow("smuggling: LF dot LF cannot end the data")
            << utf8 << "s"
            << "a\n.\nMAIL FROM: x" << s << QByteArray("a\r\n..\r\nMAIL FROM: x\r\n");
        QTest::newRow("smuggling: CR dot CR") << utf8 << "s"
                                              << "a\r.\rb" << s << QByteArray("a\r\n..\r\nb\r\n");
        QTest::newRow("LF CR is two line ends") << utf8 << "s"
                                                << "a\n\rb" << s << QByteArray("a\r\n\r\nb\r\n");
        QTest::newRow("japanese") << utf8 << "件名"
                                  << "本文です\r\n．全角" << QByteArray("件名\r\n")
                                  << QByteArray("本文です\r\n．全角\r\n");
        QTest::newRow("japanese in CP932")
            << cp932 << "件名"
            << "本文です\r\n．全角" << QByteArray("\x8c\x8f\x96\xbc\r\n")
            << QByteArray("\x96\x7b\x95\xb6\x82\xc5\x82\xb7\r\n\x81\x44\x91\x53\x8a\x70\r\n");
        QTest::newRow("no-break space and U+2028 as they are")
            << utf8 << "s"
            << "a\u00A0b\u2028c" << s << QByteArray("a\u00A0b\u2028c\r\n");
        QTest::newRow("lone CR in the subject removed")
            << utf8 << "Line one\rLine two"
            << "b" << QByteArray("Line oneLine two\r\n") << QByteArray("b\r\n");

        // The line limit: 998 octets before CR LF, the stuffing dot included.
        QTest::newRow("998 octets: one line")
            << utf8 << "s" << QString(998, u'a') << s << QByteArray(998, 'a') + "\r\n";
        QTest::newRow("2000 octets: pieces of 998")
            << utf8 << "s" << QString(2000, u'a') << s
            << QByteArray(998, 'a') + "\r\n" + QByteArray(998, 'a') + "\r\n" + QByteArray(4, 'a') +
                   "\r\n";
        QTest::newRow("999 octets beginning with a dot: the dot counts")
            << utf8 << "s"
            << "." + QString(998, u'b') << s
            << ".." + QByteArray(996, 'b') + "\r\n" + QByteArray(2, 'b') + "\r\n";
        QTest::newRow("a piece that begins with a dot is stuffed")
            << utf8 << "s" << QString(998, u'a') + ".x" << s
            << QByteArray(998, 'a') + "\r\n..x\r\n";
        QTest::newRow("UTF-8 Japanese: cut between characters")
            << utf8 << "s" << QString(400, u'あ') << s
            << repeated("あ", 332) + "\r\n" + repeated("あ", 68) + "\r\n";
        QTest::newRow("CP932 Japanese") << cp932 << "s" << QString(600, u'あ') << s
                                        << QByteArray("\x82\xa0").repeated(499) + "\r\n" +
                                               QByteArray("\x82\xa0").repeated(101) + "\r\n";
        QTest::newRow("CP932 Japanese after one ASCII byte")
            << cp932 << "s"
            << "a" + QString(500, u'あ') << s
            << "a" + QByteArray("\x82\xa0").repeated(498) + "\r\n" +
                   QByteArray("\x82\xa0").repeated(2) + "\r\n";
        QTest::newRow("long subject folded")
            << utf8 << QString(1000, u'S') << "b"
            << QByteArray(989, 'S') + "\r\n " + QByteArray(11, 'S') + "\r\n"
            << QByteArray("b\r\n");
        QTest::newRow("long Japanese subject folded between characters")
            << utf8 << QString(340, u'件') << "b"
            << repeated("件", 329) + "\r\n " + repeated("件", 11) + "\r\n"
            << QByteArray("b\r\n");
    }
    void message() {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QByteArray, subjectOnWire);
        QFETCH(QByteArray, bodyOnWire);
        const QByteArray expected = "Subject: " + subjectOnWire +
                                    "X-Mailer: Vostrel by zelmo_soft\r\n\r\n" + bodyOnWire +
                                    ".\r\n";
        const QByteArray data = wire::message(subject, body, NarrowCodec(codePage));
        QCOMPARE(data, expected);
        for (const QByteArray &line : data.split('\n'))
            QVERIFY(line.size() <= wire::maxLineOctets + 1);
    }

    void subjectHeaderCannotInjectHeaders() {
        const NarrowCodec utf8("UTF-8");
        const QByteArray data = wire::message("hi\r\nBcc: victim@x", "b", utf8);
        QVERIFY(data.startsWith("Subject: hiBcc: victim@x\r\nX-Mailer:"));
        QCOMPARE(wire::message("", "b", utf8).left(11), QByteArray("Subject: \r\n"));
    }
};

QTEST_APPLESS_MAIN(TstSmtpWire)
#include "tst_smtp_wire.moc"
