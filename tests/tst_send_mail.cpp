#include <QTest>

#include <iterator>

#include "fakes/rig.h"
#include "mail/mail_texts.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

const QString required = "smtpサーバ、送信者、宛先は、入力必須項目です。";
const QString badSender = "送信者には、メールアドレスを記入してください。";
const QString badRcpt = "宛先には、メールアドレスを記入してください。";
const QString badRcpt2 = "宛先２には、メールアドレスを記入してください。";

// The fields SendMail finds, the boxes it shows (in order), and whether it connects.
struct Check {
    const char *name;
    QString host, sender, rcpt, rcpt2;
    QStringList boxes;
    bool connects;
};
const Check checkRows[] = {
    {"all fine", "mx", "a@b", "c@d", "", {}, true},
    {"all three empty: one box", "", "", "", "", {required}, false},
    {"host empty", "", "a@b", "c@d", "", {required}, false},
    {"sender empty", "mx", "", "c@d", "", {required}, false},
    {"rcpt empty", "mx", "a@b", "", "e@f", {required}, false},
    {"blanks count as content", " ", " ", " ", "", {badSender, badRcpt}, true},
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
    rig.sck1.serverConnects();
    for (const QByteArray &r : normalReplies)
        rig.sck1.serverSends(r);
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
        rig.pass.SendMail(Recipient::First);
        QStringList texts;
        for (const ShownBox &b : rig.boxes.shown) {
            texts.append(b.text);
            QCOMPARE(b.title, QString("エラー"));
            QCOMPARE(b.buttons, MsgButtons::Ok);
        }
        QCOMPARE(texts, c.boxes);
        QCOMPARE(rig.sck1.connects, c.connects ? 1 : 0);
        QVERIFY(!rig.pass.secondPass());
        QCOMPARE(rig.controls.isEnabled(Ctl::cmdSendTest), !c.connects);
        QCOMPARE(rig.controls.text(Ctl::lblStatus), c.connects ? QString("送信開始") : "earlier");
        if (c.connects) {
            QCOMPARE(rig.sck1.host, c.host);
            QCOMPARE(rig.pass.rcptNow(), c.rcpt);
            QVERIFY(rig.sck1.connected);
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
        rig.pass.SendMail(Recipient::First);
        QCOMPARE(rig.pass.subjectNow(), subject);
    }

    void secondRecipientPass() {
        Rig rig;
        rig.setFields("mx", "a@b", "c@d", "e@f");
        rig.pass.SendMail(Recipient::Second);
        QCOMPARE(rig.pass.rcptNow(), QString("e@f"));
        QVERIFY(rig.pass.secondPass());
    }

    void secondRecipientAfterFirstCompletes() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt, "second@example.net");
        rig.controls.setCheckState(Ctl::chkSubject, CheckState::Checked);
        rig.clock.reading = {13, 40};
        rig.pass.SendMail(Recipient::First);
        rig.clock.reading = {13, 41};
        runNormalSession(rig);
        const QByteArray first = rig.sck1.takeWritten();
        QVERIFY(first.contains("RCPT TO:<you@example.org>\r\n"));
        QVERIFY(first.contains("Subject: 13:40\r\n"));
        QCOMPARE(rig.controls.text(Ctl::lblStatus), QString(" 13時 41分 送信完了"));
        // The second pass starts after the completing event, not inside it.
        QCOMPARE(rig.sck1.connects, 1);
        rig.clock.reading = {13, 42};
        rig.deferrer.runPending();
        QCOMPARE(rig.sck1.connects, 2);
        QVERIFY(rig.pass.secondPass());
        QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("送信開始"));
        runNormalSession(rig);
        const QByteArray second = rig.sck1.takeWritten();
        QVERIFY(second.contains("RCPT TO:<second@example.net>\r\n"));
        QVERIFY(second.contains("Subject: 13:42\r\n"));
        // No third pass.
        rig.deferrer.runPending();
        QCOMPARE(rig.sck1.connects, 2);
        QVERIFY(rig.boxes.shown.isEmpty());
        // The next send (the schedule's next tick) goes to 宛先 first again, then to 宛先２.
        rig.pass.SendMail(Recipient::First);
        QVERIFY(!rig.pass.secondPass());
        runNormalSession(rig);
        QVERIFY(rig.sck1.takeWritten().contains("RCPT TO:<you@example.org>\r\n"));
        rig.deferrer.runPending();
        QCOMPARE(rig.sck1.connects, 4);
        runNormalSession(rig);
        QVERIFY(rig.sck1.takeWritten().contains("RCPT TO:<second@example.net>\r\n"));
        rig.deferrer.runPending();
        QCOMPARE(rig.sck1.connects, 4);
    }

    void secondPassNotStartedWhenFirstFails() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt, "second@example.net");
        rig.pass.SendMail(Recipient::First);
        rig.sck1.serverConnects();
        rig.sck1.serverSends("554 go away\r\n");
        rig.deferrer.runPending();
        QCOMPARE(rig.sck1.connects, 1);
    }

    void sendMailAbortsSessionUnderWay() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt, "second@example.net");
        rig.pass.SendMail(Recipient::First);
        rig.sck1.serverConnects();
        rig.sck1.serverSends("220 hi\r\n250 hi\r\n");
        rig.sck1.takeWritten();
        // Fields emptied, then a new call: the old session is dropped silently, none starts.
        rig.controls.setText(Ctl::txtRcpt, "");
        rig.pass.SendMail(Recipient::First);
        QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
        QVERIFY(!rig.sck1.connected);
        QCOMPARE(rig.sck1.takeWritten(), QByteArray());
        QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
        QVERIFY(!rig.replyTimer.active);
    }

    void newPassFromBoxOfFailedPass() {
        Rig rig;
        rig.setFields("mx", kSender, rcpt);
        rig.pass.SendMail(Recipient::First);
        rig.sck1.serverConnects();
        // While the ERROR box is open a scheduled send starts a new pass.
        rig.boxes.whileShown = [&](qsizetype i) {
            if (i == 0)
                rig.pass.SendMail(Recipient::First);
        };
        rig.sck1.serverSends("421 busy\r\n");
        QCOMPARE(rig.sck1.connects, 2);
        QVERIFY(rig.sck1.connected);
        // The failed pass finished its changes before the box: the new one is intact.
        QVERIFY(!rig.controls.isEnabled(Ctl::cmdSendTest));
        QCOMPARE(rig.sck1.connects, 2);
        rig.sck1.takeWritten();
        runNormalSession(rig);
        QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
    }

    void heldCallsCollapse_data() {
        QTest::addColumn<int>("ticks");
        QTest::newRow("one tick") << 1;
        QTest::newRow("a box left open overnight") << 500;
    }

    void heldCallsCollapse() {
        // The warning box runs an event loop in which the minute tick calls SendMail: such calls
        // wait for the running one, then become one pass, not one per tick.
        QFETCH(int, ticks);
        Rig rig;
        rig.setFields("mx", "no-at-sign", rcpt);
        rig.boxes.whileShown = [&](qsizetype i) {
            if (i != 0)
                return;
            for (int tick = 0; tick < ticks; ++tick)
                rig.pass.SendMail(Recipient::First);
            QCOMPARE(rig.sck1.connects, 0); // not inside the running call
        };
        rig.pass.SendMail(Recipient::First);
        // The held call replaced the first session.
        QCOMPARE(rig.sck1.connects, 2);
        QCOMPARE(rig.boxes.shown.size(), 2); // the warning of each pass that ran
        runNormalSession(rig);
        QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
    }

    void oneFailureBoxAtATime() {
        // While the first failure's box is open, passes go on failing: no box opens on top of
        // it; once it is closed the latest failure is shown, once.
        Rig rig;
        rig.setFields("mx", kSender, rcpt);
        rig.pass.SendMail(Recipient::First);
        rig.sck1.serverConnects();
        rig.boxes.whileShown = [&](qsizetype i) {
            if (i != 0)
                return;
            for (int pass = 0; pass < 100; ++pass) {
                rig.pass.SendMail(Recipient::First);
                rig.sck1.fails(); // refused
            }
            rig.pass.SendMail(Recipient::First);
            rig.sck1.serverConnects();
            rig.sck1.serverSends("554 5.7.1 last\r\n");
            QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
        };
        rig.sck1.serverSends("421 4.3.2 busy\r\n");
        QCOMPARE(rig.boxes.titles(), (QStringList{"ERROR", "ERROR"}));
        QCOMPARE(rig.boxes.shown[0].text, QString("エラーが発生しました。\r\n421 4.3.2 busy\r\n"));
        QCOMPARE(rig.boxes.shown[1].text, QString("エラーが発生しました。\r\n554 5.7.1 last\r\n"));
        QVERIFY(rig.soundLog.isEmpty()); // the refusals in between never got a box of their own

        // Later failures get their box again, with the sounds of a socket error.
        rig.boxes.whileShown = nullptr;
        rig.pass.SendMail(Recipient::First);
        rig.sck1.fails();
        QCOMPARE(rig.boxes.shown.size(), 3);
        QCOMPARE(rig.soundLog.count("beep"), 3);
    }

    void staleSecondPassLeavesNewPass() {
        // The first recipient's pass completes and defers the second pass; before it runs, the
        // user starts a new send. The stale second pass must not abort the new one.
        Rig rig;
        rig.setFields("mx", kSender, rcpt, "second@example.net");
        rig.pass.SendMail(Recipient::First);
        runNormalSession(rig);
        QCOMPARE(rig.deferrer.pending.size(), size_t(1));
        rig.pass.SendMail(Recipient::First);
        rig.sck1.serverConnects();
        rig.sck1.serverSends(normalReplies[0]);
        rig.sck1.takeWritten();
        rig.deferrer.runPending();
        QCOMPARE(rig.sck1.connects, 2);
        QVERIFY(!rig.pass.secondPass());
        for (const QByteArray &r : normalReplies.mid(1))
            rig.sck1.serverSends(r);
        QVERIFY(rig.sck1.takeWritten().contains("RCPT TO:<you@example.org>\r\n"));
        QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
        // That pass, in turn, brings its own second pass.
        rig.deferrer.runPending();
        QCOMPARE(rig.sck1.connects, 3);
        QCOMPARE(rig.pass.rcptNow(), QString("second@example.net"));
    }

    void socketErrorBeforeConnect() {
        Rig rig;
        rig.setFields("no-such-host.invalid", kSender, rcpt);
        rig.pass.SendMail(Recipient::First);
        rig.sck1.fails();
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
        QStringList &log = rig.sck1.log; // the socket's doings, and the window's among them
        rig.controls.onSetText = [&](Ctl c, const QString &text) {
            if (c == Ctl::lblStatus)
                log.append("status " + text);
        };
        rig.pass.SendMail(Recipient::First);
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

    void failedCheckKeepsButtonState() {
        Rig rig;
        rig.setFields("", "a@b", "c@d");
        rig.controls.setEnabled(Ctl::cmdSendTest, true);
        rig.pass.SendMail(Recipient::First);
        QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
    }
};

QTEST_APPLESS_MAIN(TstSendMail)
#include "tst_send_mail.moc"
