#include <QTest>

#include "fakes/rig.h"
#include "mail/mail_texts.h"
#include "mail/smtp_wire.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

const QString kSender = QStringLiteral("me@example.com");
const QString rcpt = QStringLiteral("you@example.org");
const QString body = QStringLiteral("line 1\r\n.dot\r\n");

const QList<QByteArray> normalReplies = {"220 mx.example ESMTP\r\n", "250 mx.example\r\n",
                                         "250 2.1.0 Ok\r\n",         "250 2.1.5 Ok\r\n",
                                         "354 End data with .\r\n",  "250 2.0.0 queued\r\n"};

QList<QByteArray> normalWrites() {
    return {"HELO example.com\r\n",
            "MAIL FROM:<me@example.com>\r\n",
            "RCPT TO:<you@example.org>\r\n",
            "DATA\r\n",
            wire::messageText("the subject", body).toUtf8(),
            "QUIT\r\n"};
}

// Status line after the reply of each step has been accepted.
const QStringList statusAfter = {
    "サーバに接続しました", "送信中", "送信中", "送信中", "送信中", "送信中"};

const int timeoutAt[] = {5 * 60000, 5 * 60000, 5 * 60000, 5 * 60000, 2 * 60000, 10 * 60000};

} // namespace

class TstSmtpDialogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void script_data();
    void script();
    void errorReplyShowsWholeReplyAndIgnoresTheRest();
    void socketErrorBeforeConnect();
    void secondRecipientAfterFirstCompletes();
    void secondPassNotStartedWhenFirstFails();
    void sendMailAbortsSessionUnderWay();
    void tickDuringWarningBoxIsQueued();
    void newPassFromBoxOfFailedPass();
    void heldCallsCollapse();
    void oneFailureBoxAtATime();
    void staleSecondPassLeavesNewPass();
    void invalidBytesInReply();
    void tooLargeReply();
};

// Each row is a scripted server: the deliveries it makes one after the other (each may be
// cut into pieces), what the client must have written after each, and how it ends.
void TstSmtpDialogue::script_data() {
    QTest::addColumn<QList<QByteArray>>("deliveries");
    QTest::addColumn<QList<QByteArray>>("writes"); // after each delivery
    QTest::addColumn<int>("piece");                // 0: each delivery whole
    QTest::addColumn<QString>("end");              // none, close, hang, error
    QTest::addColumn<int>("timeout");              // the time-out running at the end
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("status");

    const QList<QByteArray> writes = normalWrites();
    const QString done = mail_texts::statusDone({9, 5});

    QTest::newRow("normal") << normalReplies << writes << 0 << "none" << 0 << QStringList{} << done;
    QTest::newRow("1-byte pieces")
        << normalReplies << writes << 1 << "none" << 0 << QStringList{} << done;
    QTest::newRow("3-byte pieces")
        << normalReplies << writes << 3 << "none" << 0 << QStringList{} << done;
    {
        QList<QByteArray> d = normalReplies;
        d[0] = "220-mx.example ESMTP\r\n220-no UCE\r\n220 go ahead\r\n";
        QTest::newRow("multi-line greeting")
            << d << writes << 0 << "none" << 0 << QStringList{} << done;
        QTest::newRow("multi-line greeting, 1-byte")
            << d << writes << 1 << "none" << 0 << QStringList{} << done;
        // The greeting's lines arrive in separate deliveries: nothing goes out before the last.
        QList<QByteArray> split = normalReplies;
        split.removeFirst();
        split.prepend("220 go ahead\r\n");
        split.prepend("220-no UCE\r\n");
        split.prepend("220-mx.example ESMTP\r\n");
        QList<QByteArray> w = writes;
        w.prepend("");
        w.prepend("");
        QTest::newRow("greeting lines in three deliveries")
            << split << w << 0 << "none" << 0 << QStringList{} << done;
    }
    {
        QList<QByteArray> d = normalReplies;
        d[3] = "251 User not local; will forward\r\n";
        QTest::newRow("251 to RCPT") << d << writes << 0 << "none" << 0 << QStringList{} << done;
    }
    {
        // A server that answers ahead: two replies in one delivery.
        QList<QByteArray> d = {normalReplies[0] + normalReplies[1], normalReplies[2],
                               normalReplies[3] + normalReplies[4], normalReplies[5]};
        QList<QByteArray> w = {writes[0] + writes[1], writes[2], writes[3] + writes[4], writes[5]};
        QTest::newRow("two replies in one delivery")
            << d << w << 0 << "none" << 0 << QStringList{} << done;
    }

    const QString error = mail_texts::titleReplyError();
    const QString socketError = mail_texts::titleSocketError();
    for (int step = 0; step < 6; ++step) {
        const QByteArray stepName = QByteArray::number(step);
        for (const QByteArray &bad : {QByteArray("421 4.3.2 Service not available\r\n"),
                                      QByteArray("554 5.7.1 Rejected\r\n"),
                                      QByteArray("hello there\r\n"), QByteArray("221 Bye\r\n")}) {
            QList<QByteArray> d = normalReplies.mid(0, step);
            d.append(bad);
            QList<QByteArray> w = writes.mid(0, step);
            w.append("QUIT\r\n");
            const QString status =
                step == 0 ? QStringLiteral("サーバに接続しました") : statusAfter[step - 1];
            QTest::addRow("reply %s at step %d", bad.left(3).constData(), step)
                << d << w << 0 << "none" << 0 << QStringList{error} << status;
        }
        QList<QByteArray> d = normalReplies.mid(0, step);
        QList<QByteArray> w = writes.mid(0, step);
        const QString status =
            step == 0 ? QStringLiteral("サーバに接続しました") : statusAfter[step - 1];
        QTest::addRow("close at step %d", step)
            << d << w << 0 << "close" << 0 << QStringList{} << status;
        QTest::addRow("hang at step %d", step)
            << d << w << 0 << "hang" << timeoutAt[step] << QStringList{socketError} << status;
        QTest::addRow("socket error at step %d", step)
            << d << w << 0 << "error" << 0 << QStringList{socketError} << status;
        // A reply cut off before its CR LF, then silence.
        QList<QByteArray> partial = d;
        partial.append(normalReplies[step].left(5));
        QList<QByteArray> pw = w;
        pw.append("");
        QTest::addRow("half a reply, then hang at step %d", step)
            << partial << pw << 0 << "hang" << timeoutAt[step] << QStringList{socketError}
            << status;
    }
    {
        // A success code that answers another command is an error at this step: no 250 for
        // a greeting, no 250 for DATA, no 354 after the final ".".
        const QList<QList<QByteArray>> wrongSuccess = {
            {"250 mx.example\r\n", "354 go ahead\r\n"},        // greeting
            {"220 mx.example\r\n", "354 go ahead\r\n"},        // HELO
            {"220 mx.example\r\n", "354 go ahead\r\n"},        // MAIL FROM
            {"220 mx.example\r\n", "354 go ahead\r\n"},        // RCPT TO
            {"250 2.0.0 Ok\r\n", "220 mx.example\r\n"},        // DATA
            {"354 End data with .\r\n", "220 mx.example\r\n"}, // the message
        };
        for (int step = 0; step < 6; ++step) {
            for (const QByteArray &wrong : wrongSuccess[step]) {
                QList<QByteArray> d = normalReplies.mid(0, step);
                d.append(wrong);
                QList<QByteArray> w = writes.mid(0, step);
                w.append("QUIT\r\n");
                const QString status =
                    step == 0 ? QStringLiteral("サーバに接続しました") : statusAfter[step - 1];
                QTest::addRow("success code %s at step %d", wrong.left(3).constData(), step)
                    << d << w << 0 << "none" << 0 << QStringList{error} << status;
            }
        }
    }
    {
        // After the final ".", only a 250 completes the pass.
        QList<QByteArray> d = normalReplies;
        d[5] = "452 4.3.1 Insufficient system storage\r\n";
        QTest::newRow("message rejected after the dot")
            << d << writes << 0 << "none" << 0 << QStringList{error} << QString("送信中");
    }
}

void TstSmtpDialogue::script() {
    QFETCH(QList<QByteArray>, deliveries);
    QFETCH(QList<QByteArray>, writes);
    QFETCH(int, piece);
    QFETCH(QString, end);
    QFETCH(int, timeout);
    QFETCH(QStringList, boxes);
    QFETCH(QString, status);

    Rig rig;
    rig.setFields("mx.example", kSender, rcpt);
    rig.controls.setText(Ctl::txtSubject, "the subject");
    rig.controls.setText(Ctl::txtData, body);
    rig.clock.reading = {9, 5};

    rig.pass.SendMail(0);
    QCOMPARE(rig.sck1.host, QString("mx.example"));
    QCOMPARE(rig.sck1.port, quint16(25));
    QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("送信開始"));
    QVERIFY(!rig.controls.isEnabled(Ctl::cmdSendTest));
    QCOMPARE(rig.replyTimer.interval, 5 * 60000);

    rig.sck1.serverConnects();
    QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("サーバに接続しました"));
    QCOMPARE(rig.sck1.takeWritten(), QByteArray()); // nothing before the greeting

    QCOMPARE(deliveries.size(), writes.size());
    for (qsizetype i = 0; i < deliveries.size(); ++i) {
        const QByteArray &d = deliveries[i];
        const int step = piece > 0 ? piece : int(qMax<qsizetype>(d.size(), 1));
        for (qsizetype at = 0; at < d.size(); at += step) {
            const QByteArray part = d.mid(at, step);
            rig.sck1.serverSends(part);
            // Only the last piece of a delivery may make the client write.
            if (at + step < d.size())
                QCOMPARE(rig.sck1.written, QByteArray());
        }
        QCOMPARE(rig.sck1.takeWritten(), writes[i]);
    }

    if (end == "close") {
        rig.sck1.serverCloses();
    } else if (end == "hang") {
        QVERIFY(rig.replyTimer.active);
        QCOMPARE(rig.replyTimer.interval, timeout);
        rig.replyTimer.fire();
    } else if (end == "error") {
        rig.sck1.fails();
    }

    QCOMPARE(rig.boxes.titles(), boxes);
    QCOMPARE(rig.controls.text(Ctl::lblStatus), status);
    QVERIFY2(rig.controls.isEnabled(Ctl::cmdSendTest), "every end of a pass enables it");
    QVERIFY(!rig.sck1.connected);
    QVERIFY(!rig.replyTimer.active);
    QCOMPARE(rig.pass.dialogue().step(), SmtpStep::Idle);
    if (boxes == QStringList{mail_texts::titleSocketError()})
        QCOMPARE(rig.soundLog,
                 (QStringList{"beep", "sleep 500", "beep", "sleep 500", "beep", "sleep 500"}));
    else
        QVERIFY(rig.soundLog.isEmpty());

    // Whatever comes later on the old connection acts on nothing.
    rig.sck1.serverSends("250 ok\r\n221 bye\r\n");
    rig.replyTimer.fire();
    QCOMPARE(rig.sck1.takeWritten(), QByteArray());
    QCOMPARE(rig.boxes.shown.size(), boxes.size());

    // And the next pass works.
    rig.deferrer.runPending();
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    for (const QByteArray &r : normalReplies)
        rig.sck1.serverSends(r);
    QCOMPARE(rig.sck1.takeWritten(), normalWrites().join());
    QCOMPARE(rig.controls.text(Ctl::lblStatus), mail_texts::statusDone({9, 5}));
}

void TstSmtpDialogue::errorReplyShowsWholeReplyAndIgnoresTheRest() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends("220 hi\r\n");
    rig.sck1.serverSends("550-5.7.1 first line\r\n550 5.7.1 second line\r\n");
    QCOMPARE(rig.boxes.shown.size(), 1);
    QCOMPARE(
        rig.boxes.shown[0].text,
        QString("エラーが発生しました。\r\n550-5.7.1 first line\r\n550 5.7.1 second line\r\n"));
    QCOMPARE(rig.boxes.shown[0].title, QString("ERROR"));
    QCOMPARE(rig.boxes.shown[0].buttons, MsgButtons::Ok);
    // QUIT was written before the socket was closed.
    QCOMPARE(rig.sck1.log.mid(rig.sck1.log.size() - 2), (QStringList{"send QUIT\r\n", "close"}));
}

void TstSmtpDialogue::socketErrorBeforeConnect() {
    Rig rig;
    rig.setFields("no-such-host.invalid", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.fails();
    QCOMPARE(rig.boxes.shown.size(), 1);
    QCOMPARE(rig.boxes.shown[0].text, QString("エラー発生！　ちょ→やばいって！！"));
    QCOMPARE(rig.boxes.shown[0].title, QString("エラー大発生！！！"));
    QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("送信開始"));
    QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
}

static void runNormalSession(Rig &rig) {
    rig.sck1.serverConnects();
    for (const QByteArray &r : normalReplies)
        rig.sck1.serverSends(r);
}

void TstSmtpDialogue::secondRecipientAfterFirstCompletes() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt, "second@example.net");
    rig.controls.setCheckState(Ctl::chkSubject, 1);
    rig.clock.reading = {13, 40};
    rig.pass.SendMail(0);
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
    QCOMPARE(rig.pass.secondPass(), qint16(1));
    QCOMPARE(rig.controls.text(Ctl::lblStatus), QString("送信開始"));
    runNormalSession(rig);
    const QByteArray second = rig.sck1.takeWritten();
    QVERIFY(second.contains("RCPT TO:<second@example.net>\r\n"));
    QVERIFY(second.contains("Subject: 13:42\r\n"));
    // No third pass.
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 2);
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TstSmtpDialogue::secondPassNotStartedWhenFirstFails() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt, "second@example.net");
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends("554 go away\r\n");
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 1);
}

void TstSmtpDialogue::sendMailAbortsSessionUnderWay() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt, "second@example.net");
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends("220 hi\r\n250 hi\r\n");
    rig.sck1.takeWritten();
    // Fields emptied, then a new call: the old session is dropped silently, none starts.
    rig.controls.setText(Ctl::txtRcpt, "");
    rig.pass.SendMail(0);
    QCOMPARE(rig.boxes.titles(), QStringList{"エラー"});
    QVERIFY(!rig.sck1.connected);
    QCOMPARE(rig.sck1.takeWritten(), QByteArray());
    QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
    QVERIFY(!rig.replyTimer.active);
}

void TstSmtpDialogue::tickDuringWarningBoxIsQueued() {
    Rig rig;
    rig.setFields("mx", "no-at-sign", rcpt);
    int nested = 0;
    // The warning box runs an event loop: the minute tick calls SendMail inside it.
    rig.boxes.whileShown = [&](qsizetype i) {
        if (i == 0) {
            ++nested;
            rig.pass.SendMail(0);
            QCOMPARE(rig.sck1.connects, 0); // not inside the running call
        }
    };
    rig.pass.SendMail(0);
    QCOMPARE(nested, 1);
    // Both calls ran, one after the other: the queued one replaced the first session.
    QCOMPARE(rig.sck1.connects, 2);
    QCOMPARE(rig.boxes.shown.size(), 2);
    runNormalSession(rig);
    QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
}

void TstSmtpDialogue::newPassFromBoxOfFailedPass() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    // While the ERROR box is open a scheduled send starts a new pass.
    rig.boxes.whileShown = [&](qsizetype i) {
        if (i == 0)
            rig.pass.SendMail(0);
    };
    rig.sck1.serverSends("421 busy\r\n");
    QCOMPARE(rig.sck1.connects, 2);
    QVERIFY(rig.sck1.connected);
    // The failed pass finished its changes before the box: the new one is intact.
    QVERIFY(!rig.controls.isEnabled(Ctl::cmdSendTest));
    QCOMPARE(rig.pass.dialogue().step(), SmtpStep::Greeting);
    rig.sck1.takeWritten();
    runNormalSession(rig);
    QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
}

void TstSmtpDialogue::heldCallsCollapse() {
    // A warning box left open while the schedule ticks on: the calls made meanwhile become
    // one pass, not one per tick.
    Rig rig;
    rig.setFields("mx", "no-at-sign", rcpt);
    rig.boxes.whileShown = [&](qsizetype i) {
        if (i == 0)
            for (int tick = 0; tick < 500; ++tick)
                rig.pass.SendMail(0);
    };
    rig.pass.SendMail(0);
    QCOMPARE(rig.sck1.connects, 2);
    QCOMPARE(rig.boxes.shown.size(), 2); // the warning of each pass that ran
    runNormalSession(rig);
    QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
}

void TstSmtpDialogue::oneFailureBoxAtATime() {
    // While the first failure's box is open, passes go on failing: no box opens on top of
    // it; once it is closed the latest failure is shown, once.
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.boxes.whileShown = [&](qsizetype i) {
        if (i != 0)
            return;
        for (int pass = 0; pass < 100; ++pass) {
            rig.pass.SendMail(0);
            rig.sck1.fails(); // refused
        }
        rig.pass.SendMail(0);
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
    rig.pass.SendMail(0);
    rig.sck1.fails();
    QCOMPARE(rig.boxes.shown.size(), 3);
    QCOMPARE(rig.soundLog.count("beep"), 3);
}

void TstSmtpDialogue::staleSecondPassLeavesNewPass() {
    // The first recipient's pass completes and defers the second pass; before it runs, the
    // user starts a new send. The stale second pass must not abort the new one.
    Rig rig;
    rig.setFields("mx", kSender, rcpt, "second@example.net");
    rig.pass.SendMail(0);
    runNormalSession(rig);
    QCOMPARE(rig.deferrer.pending.size(), size_t(1));
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends(normalReplies[0]);
    rig.sck1.takeWritten();
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 2);
    QCOMPARE(rig.pass.secondPass(), qint16(0));
    for (const QByteArray &r : normalReplies.mid(1))
        rig.sck1.serverSends(r);
    QVERIFY(rig.sck1.takeWritten().contains("RCPT TO:<you@example.org>\r\n"));
    QVERIFY(rig.controls.text(Ctl::lblStatus).endsWith("送信完了"));
    // That pass, in turn, brings its own second pass.
    rig.deferrer.runPending();
    QCOMPARE(rig.sck1.connects, 3);
    QCOMPARE(rig.pass.rcptNow(), QString("second@example.net"));
}

void TstSmtpDialogue::invalidBytesInReply() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    rig.sck1.serverSends("554 \xff\xfe bad\r\n");
    QCOMPARE(rig.boxes.shown.size(), 1);
    QVERIFY(rig.boxes.shown[0].text.contains(QChar(0xFFFD)));
}

void TstSmtpDialogue::tooLargeReply() {
    Rig rig;
    rig.setFields("mx", kSender, rcpt);
    rig.pass.SendMail(0);
    rig.sck1.serverConnects();
    const QByteArray line(100000, 'x');
    for (qsizetype i = 0; i < line.size(); i += 4096)
        rig.sck1.serverSends(line.mid(i, 4096));
    QCOMPARE(rig.boxes.titles(), QStringList{"ERROR"});
    QVERIFY(rig.boxes.shown[0].text.size() < 2000);
    QCOMPARE(rig.sck1.takeWritten(), QByteArray("QUIT\r\n"));
    QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
}

QTEST_APPLESS_MAIN(TstSmtpDialogue)
#include "tst_smtp_dialogue.moc"
