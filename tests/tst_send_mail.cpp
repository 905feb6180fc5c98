#include <QTest>

#include <iterator>

#include "fakes/header_reader.h"
#include "fakes/rig.h"
#include "mail/mail_texts.h"
#include "mail/smtp_wire.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

const QString required = "smtpサーバ、送信者、宛先は、入力必須項目です。";
const QString badSender = "送信者には、メールアドレスを記入してください。";
const QString badRcpt = "宛先には、メールアドレスを記入してください。";
const QString badRcpt2 = "宛先２には、メールアドレスを記入してください。";

// The fields sendMail finds, the boxes it shows (in order), and whether it connects.
struct Check {
    const char *name;
    QString host, sender, rcpt, rcpt2;
    QStringList boxes;
    bool connects;
    QString connectsTo = {}; // the host the socket gets, when not the field as it stands
};
const Check checkRows[] = {
    {"all fine", "mx", "a@b", "c@d", "", {}, true},
    {"all three empty: one box", "", "", "", "", {required}, false},
    {"host empty", "", "a@b", "c@d", "", {required}, false},
    {"sender empty", "mx", "", "c@d", "", {required}, false},
    {"rcpt empty", "mx", "a@b", "", "e@f", {required}, false},
    {"blanks count as content", " ", " ", " ", "", {badSender, badRcpt}, true, ""},
    // The server field is read as the addresses are: without the blanks at its ends.
    {"server field trimmed", " mx\t", "a@b", "c@d", "", {}, true, "mx"},
    {"server field with a pasted line end",
     "mx.example.jp\r\n",
     "a@b",
     "c@d",
     "",
     {},
     true,
     "mx.example.jp"},
    {"no at", "mx", "ab", "c@d", "", {badSender}, true},
    {"at first", "mx", "@b", "c@d", "", {badSender}, true},
    {"at last passes", "mx", "a@", "c@", "", {}, true},
    {"full-width at", "mx", "a＠b", "c＠d", "", {badSender, badRcpt}, true},
    {"rcpt2 checked when set", "mx", "a@b", "c@d", "e", {badRcpt2}, true},
    {"all three warn, in order", "mx", "a", "c", "@e", {badSender, badRcpt, badRcpt2}, true},
    {"at beyond 16-bit positions",
     "mx",
     QString(40000, u'x') + "@example.com",
     "c@d",
     "",
     {},
     true},
};

const QList<QByteArray> normalReplies = {"220 mx.example ESMTP\r\n", "250 mx.example\r\n",
                                         "250 2.1.0 Ok\r\n",         "250 2.1.5 Ok\r\n",
                                         "354 End data with .\r\n",  "250 2.0.0 queued\r\n"};
const QString kSender = QStringLiteral("me@example.com");
const QString rcpt = QStringLiteral("you@example.org");

void runNormalSession(Rig &rig) {
    rig.socket.serverConnects();
    for (const QByteArray &r : normalReplies)
        rig.socket.serverSends(r);
}

} // namespace

class TstSendMail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checks_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(checkRows)); ++i)
            QTest::newRow(checkRows[i].name) << i;
    }
    void checks() {
        QFETCH(int, row);
        const Check &c = checkRows[row];
        Rig rig;
        rig.setFields(c.host, c.sender, c.rcpt, c.rcpt2);
        rig.controls.setText(Ctl::lblStatus, "earlier");
        rig.pass.sendMail(Recipient::First);
        QStringList texts;
        for (const ShownBox &b : rig.boxes.shown) {
            texts.append(b.text);
            QCOMPARE(b.title, QString("エラー"));
            QCOMPARE(b.buttons, MsgButtons::Ok);
        }
        QCOMPARE(texts, c.boxes);
        QCOMPARE(rig.socket.connects, c.connects ? 1 : 0);
        QCOMPARE(rig.controls.isEnabled(Ctl::cmdSendTest), !c.connects);
        QCOMPARE(rig.controls.text(Ctl::lblStatus), c.connects ? QString("送信開始") : "earlier");
        if (c.connects) {
            QCOMPARE(rig.socket.host, c.connectsTo.isNull() ? c.host : c.connectsTo);
            QVERIFY(rig.socket.connected);
            runNormalSession(rig);
            QVERIFY(rig.socket.takeWritten().contains("\r\n" + wire::rcptToLine(c.rcpt).toUtf8()));
        }
    }

    void subjectFromClock_data() {
        QTest::addColumn<int>("check");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("subject");
        QTest::newRow("midnight") << 1 << 0 << 0 << "0:00";
        QTest::newRow("9:05") << 1 << 9 << 5 << "9:05";
        QTest::newRow("13:40") << 1 << 13 << 40 << "13:40";
        QTest::newRow("23:59") << 1 << 23 << 59 << "23:59";
        QTest::newRow("unchecked: field text") << 0 << 9 << 5 << "typed subject";
        QTest::newRow("grey: field text") << 2 << 9 << 5 << "typed subject";
    }
    void subjectFromClock() {
        QFETCH(int, check);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, subject);
        Rig rig;
        rig.setFields("mx", "a@b", "c@d");
        rig.controls.setText(Ctl::txtSubject, "typed subject");
        rig.controls.setCheckState(Ctl::chkSubject, CheckState(check));
        rig.clock.reading = {hour, minute};
        rig.pass.sendMail(Recipient::First);
        rig.clock.reading = {(hour + 1) % 24, minute}; // later readings play no part
        runNormalSession(rig);
        QCOMPARE(readHeaderField(rig.socket.takeWritten(), "Subject"), subject);
    }

    void secondRecipientPass() {
        Rig rig;
        rig.setFields("mx", "a@b", "c@d", "e@f");
        rig.pass.sendMail(Recipient::Second);
        runNormalSession(rig);
        QVERIFY(rig.socket.takeWritten().contains("\r\nRCPT TO:<e@f>\r\n"));
        // A pass to the second recipient starts no other.
        rig.deferrer.runPending();
        QCOMPARE(rig.socket.connects, 1);
    }

    void secondRecipientAfterFirstCompletes() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt, "second@example.net");
        rig.controls.setCheckState(Ctl::chkSubject, CheckState::Checked);
        rig.clock.reading = {13, 40};
        rig.pass.sendMail(Recipient::First);
        rig.clock.reading = {13, 41};
        runNormalSession(rig);
        const QByteArray first = rig.socket.takeWritten();
        QVERIFY(first.contains("RCPT TO:<you@example.org>\r\n"));
        QVERIFY(first.contains("Subject: 13:40\r\n"));
        QCOMPARE(rig.controls.text(Ctl::lblStatus), QString(" 13時 41分 送信完了"));
        // The second pass starts after the completing event, not inside it.
        QCOMPARE(rig.socket.connects, 1);
        rig.clock.reading = {13, 42};
        rig.deferrer.runPending();
        QCOMPARE(rig.socket.connects, 2);
        QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("送信開始"));
        runNormalSession(rig);
        const QByteArray second = rig.socket.takeWritten();
        QVERIFY(second.contains("RCPT TO:<second@example.net>\r\n"));
        QVERIFY(second.contains("Subject: 13:42\r\n"));
        // No third pass.
        rig.deferrer.runPending();
        QCOMPARE(rig.socket.connects, 2);
        QVERIFY(rig.boxes.shown.isEmpty());
        // The next send (the schedule's next tick) goes to 宛先 first again, then to 宛先２.
        rig.pass.sendMail(Recipient::First);
        runNormalSession(rig);
        QVERIFY(rig.socket.takeWritten().contains("RCPT TO:<you@example.org>\r\n"));
        rig.deferrer.runPending();
        QCOMPARE(rig.socket.connects, 4);
        runNormalSession(rig);
        QVERIFY(rig.socket.takeWritten().contains("RCPT TO:<second@example.net>\r\n"));
        rig.deferrer.runPending();
        QCOMPARE(rig.socket.connects, 4);
    }

    void secondPassNotStartedWhenFirstFails() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt, "second@example.net");
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        rig.socket.serverSends("554 go away\r\n");
        rig.deferrer.runPending();
        QCOMPARE(rig.socket.connects, 1);
    }

    void windowClosingDuringAPassEndsTheSession() {
        // The window closes while the server answers: the connection goes with it, and
        // nothing the old session hears afterwards sends a word.
        Rig rig;
        rig.setFields("mx", kSender, rcpt);
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        rig.socket.serverSends("220 hi\r\n");
        rig.socket.takeWritten();
        rig.pass.endForGood();
        QVERIFY(!rig.socket.connected);
        QVERIFY(!rig.replyTimer.active);
        rig.socket.serverSends("250 hi\r\n");
        QCOMPARE(rig.socket.takeWritten(), QByteArray());
    }

    void sendMailAbortsSessionUnderWay() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt, "second@example.net");
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        rig.socket.serverSends("220 hi\r\n");
        rig.socket.serverSends("250 hi\r\n");
        rig.socket.takeWritten();
        // Fields emptied, then a new call: the old session is dropped silently, none starts.
        rig.controls.setText(Ctl::txtRcpt, "");
        rig.pass.sendMail(Recipient::First);
        QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
        QVERIFY(!rig.socket.connected);
        QCOMPARE(rig.socket.takeWritten(), QByteArray());
        QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
        QVERIFY(!rig.replyTimer.active);
    }

    void newPassFromBoxOfFailedPass() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt);
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        // While the ERROR box is open a scheduled send starts a new pass.
        rig.boxes.whileShown = [&](qsizetype i) {
            if (i == 0)
                rig.pass.sendMail(Recipient::First);
        };
        rig.socket.serverSends("421 busy\r\n");
        QCOMPARE(rig.socket.connects, 2);
        QVERIFY(rig.socket.connected);
        // The failed pass finished its changes before the box: the new one is intact.
        QVERIFY(!rig.controls.isEnabled(Ctl::cmdSendTest));
        QCOMPARE(rig.socket.connects, 2);
        rig.socket.takeWritten();
        runNormalSession(rig);
        QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
    }

    void heldCallsCollapse_data() {
        QTest::addColumn<int>("ticks");
        QTest::newRow("one tick") << 1;
        QTest::newRow("a box left open overnight") << 500;
    }

    void heldCallsCollapse() {
        // The warning box runs an event loop in which the minute tick calls sendMail: such calls
        // wait for the running one, then become one pass, not one per tick.
        QFETCH(int, ticks);
        Rig rig;
        rig.setFields("mx", "no-at-sign", rcpt);
        rig.boxes.whileShown = [&](qsizetype i) {
            if (i != 0)
                return;
            for (int tick = 0; tick < ticks; ++tick)
                rig.pass.sendMail(Recipient::First);
            QCOMPARE(rig.socket.connects, 0); // not inside the running call
        };
        rig.pass.sendMail(Recipient::First);
        // The held call replaced the first session.
        QCOMPARE(rig.socket.connects, 2);
        QCOMPARE(rig.boxes.shown.size(), 2); // the warning of each pass that ran
        runNormalSession(rig);
        QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
    }

    void oneFailureBoxAtATime() {
        // While the first failure's box is open, passes go on failing: no box opens on top of
        // it; once it is closed the latest failure is shown, once.
        Rig rig;
        rig.setFields("mx", kSender, rcpt);
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        rig.boxes.whileShown = [&](qsizetype i) {
            if (i != 0)
                return;
            for (int pass = 0; pass < 100; ++pass) {
                rig.pass.sendMail(Recipient::First);
                rig.socket.fails(); // refused
            }
            rig.pass.sendMail(Recipient::First);
            rig.socket.serverConnects();
            rig.socket.serverSends("554 5.7.1 last\r\n");
            QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
        };
        rig.socket.serverSends("421 4.3.2 busy\r\n");
        QCOMPARE(rig.boxes.titles(), (QStringList{"ERROR", "ERROR"}));
        QCOMPARE(rig.boxes.shown[0].text, QString("エラーが発生しました。\r\n421 4.3.2 busy\r\n"));
        QCOMPARE(rig.boxes.shown[1].text, QString("エラーが発生しました。\r\n554 5.7.1 last\r\n"));
        QVERIFY(rig.soundLog.isEmpty()); // the refusals in between never got a box of their own

        // Later failures get their box again, with the sounds of a socket error.
        rig.boxes.whileShown = nullptr;
        rig.pass.sendMail(Recipient::First);
        rig.socket.fails();
        QCOMPARE(rig.boxes.shown.size(), 3);
        QCOMPARE(rig.soundLog.count("beep"), 3);
    }

    void staleSecondPassLeavesNewPass() {
        // The first recipient's pass completes and defers the second pass; before it runs, the
        // user starts a new send. The stale second pass must not abort the new one.
        Rig rig;
        rig.setFields("mx", kSender, rcpt, "second@example.net");
        rig.pass.sendMail(Recipient::First);
        runNormalSession(rig);
        QCOMPARE(rig.deferrer.pending.size(), size_t(1));
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        rig.socket.serverSends(normalReplies[0]);
        rig.socket.takeWritten();
        rig.deferrer.runPending();
        QCOMPARE(rig.socket.connects, 2);
        for (const QByteArray &r : normalReplies.mid(1))
            rig.socket.serverSends(r);
        QVERIFY(rig.socket.takeWritten().contains("RCPT TO:<you@example.org>\r\n"));
        QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
        // That pass, in turn, brings its own second pass.
        rig.deferrer.runPending();
        QCOMPARE(rig.socket.connects, 3);
        runNormalSession(rig);
        QVERIFY(rig.socket.takeWritten().contains("RCPT TO:<second@example.net>\r\n"));
    }

    void socketErrorBeforeConnect() {
        Rig rig;
        rig.setFields("no-such-host.invalid", kSender, rcpt);
        rig.pass.sendMail(Recipient::First);
        rig.socket.fails();
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].text, QString("エラー発生！　ちょ→やばいって！！"));
        QCOMPARE(rig.boxes.shown[0].title, QString("エラー大発生！！！"));
        QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("送信開始"));
        QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
    }

    // What a pass shows, in turn: its start before the connection is asked for, then each
    // status text after the command the reply called for.
    void statusTextsAfterTheCommands() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt);
        QStringList &log = rig.socket.log; // the socket's doings, and the window's among them
        rig.controls.onSetText = [&](Ctl c, const QString &text) {
            if (c == Ctl::lblStatus)
                log.append("status " + text);
        };
        rig.pass.sendMail(Recipient::First);
        runNormalSession(rig);
        for (QString &entry : log)
            if (entry.startsWith("send "))
                entry = entry.left(9).trimmed();
        const QStringList expected = {"status 送信開始",
                                      "connect mx:25",
                                      "status サーバに接続しました",
                                      "send HELO",
                                      "send MAIL",
                                      "status 送信中",
                                      "send RCPT",
                                      "send DATA",
                                      "send Subj",
                                      "send QUIT",
                                      "close",
                                      "status " + mail_texts::statusDone(rig.clock.reading)};
        QCOMPARE(log, expected);
    }

    // The message is made as the server answers DATA, from the fields as they are then: the
    // body and the date of that moment; its From is the sender MAIL FROM carried.
    void messageMadeFromTheFieldsAtTheAnswerToData() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt);
        rig.controls.setText(Ctl::txtSubject, "the subject");
        rig.controls.setText(Ctl::txtData, "old body");
        rig.clock.reading = {9, 5};
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        for (int i = 0; i < 3; ++i)
            rig.socket.serverSends(normalReplies[i]);
        rig.controls.setText(Ctl::txtSender, "later@example.com");
        rig.controls.setText(Ctl::txtSubject, "later subject");
        rig.controls.setText(Ctl::txtData, "new body");
        rig.clock.reading = {9, 7};
        rig.socket.serverSends(normalReplies[3]);
        rig.socket.takeWritten();
        rig.socket.serverSends(normalReplies[4]);
        const QByteArray m = rig.socket.takeWritten();
        QVERIFY2(m.startsWith("Subject: the subject\r\n"), m.constData());
        QVERIFY2(m.contains("\r\nFrom: me@example.com\r\nTo: you@example.org\r\n"
                            "Date: 20 Dec 2026 09:07:00 +0900\r\n"),
                 m.constData());
        QVERIFY2(m.endsWith("\r\n\r\nnew body\r\n.\r\n"), m.constData());
    }

    void codePageOnTheWire() {
        // On a Japanese (CP932) system the message goes out in CP932, labelled MS932: the
        // subject, the names and the body. A local part that is not ASCII goes in UTF-8, in
        // the envelope and in From and To, the one form servers take; an international domain
        // in its ASCII form.
        Rig rig({.codePage = "CP932"});
        rig.setFields("mx", "送信者@例.jp", "山田 <宛先@例.jp>");
        rig.controls.setText(Ctl::txtSubject, "件名");
        rig.controls.setText(Ctl::txtData, "本文\r\n～");
        rig.pass.sendMail(Recipient::First);
        runNormalSession(rig);
        // The header names the code page; the sender and the pass's time are in it.
        const QByteArray expected = "HELO pc17.example.test\r\n"
                                    "MAIL FROM:<送信者@xn--fsq.jp>\r\n"
                                    "RCPT TO:<宛先@xn--fsq.jp>\r\n"
                                    "DATA\r\n"
                                    "Subject: =?MS932?B?jI+WvA==?=\r\n"
                                    "X-Mailer: Vostrel by zelmo_soft\r\n"
                                    "From: 送信者@xn--fsq.jp\r\n"
                                    "To: =?MS932?B?jlKTYw==?= <宛先@xn--fsq.jp>\r\n"
                                    "Date: 20 Dec 2026 12:00:00 +0900\r\n"
                                    "Message-ID: <mxv9cyo0.1@xn--fsq.jp>\r\n"
                                    "MIME-Version: 1.0\r\n"
                                    "Content-Type: text/plain; charset=MS932\r\n"
                                    "Content-Transfer-Encoding: 8bit\r\n"
                                    "\r\n"
                                    "\x96\x7b\x95\xb6\r\n\x81\x60\r\n.\r\n"
                                    "QUIT\r\n";
        QCOMPARE(rig.socket.takeWritten(), expected);
    }

    void heloNamesTheClient_data() {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QStringList>("resolvesTo"); // what the resolver answers for the name
        QTest::addColumn<bool>("answerLater");       // the answer comes after the greeting
        QTest::addColumn<QString>("localAddress");
        QTest::addColumn<QByteArray>("helo");
        const QStringList here = {"192.0.2.5"};
        QTest::newRow("a name that resolves to this end")
            << "pc17.example.test" << here << false << "192.0.2.5"
            << QByteArray("HELO pc17.example.test\r\n");
        QTest::newRow("a name among others of this end")
            << "pc17.example.test" << QStringList{"2001:db8::5", "192.0.2.5"} << false
            << "192.0.2.5" << QByteArray("HELO pc17.example.test\r\n");
        QTest::newRow("a name from the search domain that resolves nowhere")
            << "pc17.lan" << QStringList{} << false << "192.0.2.5"
            << QByteArray("HELO [192.0.2.5]\r\n");
        QTest::newRow("a name that resolves to another machine")
            << "pc17.example.test" << QStringList{"192.0.2.99"} << false << "192.0.2.5"
            << QByteArray("HELO [192.0.2.5]\r\n");
        QTest::newRow("a resolver that has not answered by the greeting")
            << "pc17.example.test" << here << true << "192.0.2.5"
            << QByteArray("HELO [192.0.2.5]\r\n");
        QTest::newRow("IPv6: a name that resolves to this end")
            << "pc17.example.test" << QStringList{"2001:db8::5"} << false << "2001:db8::5"
            << QByteArray("HELO pc17.example.test\r\n");
        QTest::newRow("no domain, IPv4")
            << "" << here << false << "192.0.2.5" << QByteArray("HELO [192.0.2.5]\r\n");
        QTest::newRow("no domain, IPv6")
            << "vm" << QStringList{"2001:db8::5"} << false << "2001:db8::5"
            << QByteArray("HELO [IPv6:2001:db8::5]\r\n");
        QTest::newRow("a trailing dot") << "pc17.example.test." << here << false << "192.0.2.5"
                                        << QByteArray("HELO [192.0.2.5]\r\n");
        QTest::newRow("an empty label") << "pc17..example.test" << here << false << "192.0.2.5"
                                        << QByteArray("HELO [192.0.2.5]\r\n");
    }
    void heloNamesTheClient() {
        // The sender's mail domain plays no part: the client names itself.
        QFETCH(QString, fullName);
        QFETCH(QStringList, resolvesTo);
        QFETCH(bool, answerLater);
        QFETCH(QString, localAddress);
        QFETCH(QByteArray, helo);
        Rig rig;
        rig.setFields("mx", "Alice <alice@example.com>", rcpt);
        rig.localHost.name = fullName;
        rig.localHost.addresses = resolvesTo;
        rig.localHost.answerLater = answerLater;
        rig.socket.local = localAddress;
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        rig.socket.serverSends("220 mx\r\n");
        QCOMPARE(rig.socket.takeWritten(), helo);
        // An answer that comes at last changes nothing of the pass under way.
        rig.localHost.answer();
        rig.socket.serverSends("250 mx\r\n");
        QVERIFY(rig.socket.takeWritten().startsWith("MAIL FROM:"));
    }

    void lookupOfAnEarlierPass() {
        // The lookup of a pass that was dropped answers while the next pass awaits its
        // greeting: its answer is not taken for the new pass's.
        Rig rig;
        rig.setFields("mx", kSender, rcpt);
        rig.localHost.answerLater = true;
        rig.pass.sendMail(Recipient::First);
        rig.pass.sendMail(Recipient::First);
        QCOMPARE(rig.localHost.lookedUp.size(), 2);
        auto first = std::move(rig.localHost.waiting.front());
        rig.localHost.waiting.pop_front();
        first({"192.0.2.5"});
        rig.socket.serverConnects();
        rig.socket.serverSends("220 mx\r\n");
        QCOMPARE(rig.socket.takeWritten(), QByteArray("HELO [192.0.2.5]\r\n"));
    }

    void answerOfThePreviousPass() {
        // The lookup of the first pass answered; the second's has not by its greeting: HELO
        // names the address, not what the first pass found.
        Rig rig;
        rig.setFields("mx", kSender, rcpt);
        rig.pass.sendMail(Recipient::First);
        runNormalSession(rig);
        QVERIFY(rig.socket.takeWritten().startsWith("HELO pc17.example.test\r\n"));
        rig.localHost.answerLater = true;
        rig.pass.sendMail(Recipient::First);
        rig.socket.serverConnects();
        rig.socket.serverSends("220 mx\r\n");
        QCOMPARE(rig.socket.takeWritten(), QByteArray("HELO [192.0.2.5]\r\n"));
    }

    void failedCheckKeepsButtonState() {
        Rig rig;
        rig.setFields("", "a@b", "c@d");
        rig.controls.setEnabled(Ctl::cmdSendTest, true);
        rig.pass.sendMail(Recipient::First);
        QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
    }
};

QTEST_APPLESS_MAIN(TstSendMail)
#include "tst_send_mail.moc"
