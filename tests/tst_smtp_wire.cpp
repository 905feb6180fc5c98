#include <QTest>

#include "mail/smtp_wire.h"

using namespace vostrel;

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
    }
    void helo() {
        QFETCH(QString, sender);
        QFETCH(QString, line);
        QCOMPARE(wire::heloLine(sender), line);
    }

    void envelope_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mailFrom");
        QTest::addColumn<QString>("rcptTo");
        QTest::newRow("plain address: angle brackets, no blank")
            << "a@b"
            << "MAIL FROM:<a@b>\r\n"
            << "RCPT TO:<a@b>\r\n";
        QTest::newRow("already in angle brackets: not doubled")
            << "<a@b>"
            << "MAIL FROM:<a@b>\r\n"
            << "RCPT TO:<a@b>\r\n";
        QTest::newRow("one bracket only: wrapped")
            << "<a@b"
            << "MAIL FROM:<<a@b>\r\n"
            << "RCPT TO:<<a@b>\r\n";
        QTest::newRow("CR LF removed: no second command")
            << "c@d\r\nRCPT TO:<evil@x>"
            << "MAIL FROM:<c@dRCPT TO:<evil@x>>\r\n"
            << "RCPT TO:<c@dRCPT TO:<evil@x>>\r\n";
        QTest::newRow("empty") << ""
                               << "MAIL FROM:<>\r\n"
                               << "RCPT TO:<>\r\n";
    }
    void envelope() {
        QFETCH(QString, address);
        QFETCH(QString, mailFrom);
        QFETCH(QString, rcptTo);
        QCOMPARE(wire::mailFromLine(address), mailFrom);
        QCOMPARE(wire::rcptToLine(address), rcptTo);
    }

    void commands() {
        QCOMPARE(wire::dataLine(), QString("DATA\r\n"));
        QCOMPARE(wire::quitLine(), QString("QUIT\r\n"));
    }

    void message_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("bodyOnWire");
        QTest::newRow("two lines") << "s"
                                   << "a\r\nb"
                                   << "a\r\nb\r\n";
        QTest::newRow("empty body: one empty line") << "s"
                                                    << ""
                                                    << "\r\n";
        QTest::newRow("ends with CR LF: empty line before the dot") << "s"
                                                                    << "a\r\n"
                                                                    << "a\r\n\r\n";
        QTest::newRow("lone dot doubled") << "s"
                                          << "a\r\n.\r\nb"
                                          << "a\r\n..\r\nb\r\n";
        QTest::newRow("two dots get a third") << "s"
                                              << "..x"
                                              << "...x\r\n";
        QTest::newRow("dot inside a line untouched") << "s"
                                                     << "a.b\r\n x."
                                                     << "a.b\r\n x.\r\n";
        QTest::newRow("bare LF becomes CR LF") << "s"
                                               << "a\nb"
                                               << "a\r\nb\r\n";
        QTest::newRow("bare CR becomes CR LF") << "s"
                                               << "a\rb"
                                               << "a\r\nb\r\n";
        QTest::newRow("smuggling: LF dot LF cannot end the data") << "s"
                                                                  << "a\n.\nMAIL FROM: x"
                                                                  << "a\r\n..\r\nMAIL FROM: x\r\n";
        QTest::newRow("smuggling: CR dot CR") << "s"
                                              << "a\r.\rb"
                                              << "a\r\n..\r\nb\r\n";
        QTest::newRow("LF CR is two line ends") << "s"
                                                << "a\n\rb"
                                                << "a\r\n\r\nb\r\n";
        QTest::newRow("japanese") << "件名"
                                  << "本文です\r\n．全角"
                                  << "本文です\r\n．全角\r\n";
    }
    void message() {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, bodyOnWire);
        const QString expected = "Subject: " + subject +
                                 "\r\nX-Mailer: Vostrel by zelmo_soft\r\n\r\n" + bodyOnWire +
                                 ".\r\n";
        QCOMPARE(wire::messageText(subject, body), expected);
    }

    void subjectHeaderCannotInjectHeaders() {
        const QString text = wire::messageText("hi\r\nBcc: victim@x", "b");
        QVERIFY(text.startsWith("Subject: hiBcc: victim@x\r\nX-Mailer:"));
        QCOMPARE(wire::messageText("", "b").left(11), QString("Subject: \r\n"));
    }
};

QTEST_APPLESS_MAIN(TstSmtpWire)
#include "tst_smtp_wire.moc"
