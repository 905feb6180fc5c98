#include <QTest>

#include "fakes/loopback_pass.h"
#include "fakes/scripted_smtp_server.h"
#include "mail/mail_texts.h"
#include "platform/box_texts.h"

using namespace vostrel;
using namespace vostrel::fake;
using Fault = ScriptedSmtpServer::Fault;

namespace {

struct Pass : LoopbackPass {
    explicit Pass(quint16 port, const QString &body = "hello\r\n.\r\nbye") : LoopbackPass(port) {
        controls.setText(Ctl::txtData, body);
    }
    FakeTimer &replyTimer = fakeReplyTimer;
};

} // namespace

class TstHostileServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void faults_data();
    void faults();
    void resetInData();
    void serverThatStopsReading();
};

void TstHostileServer::faults_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("box"); // title, or empty
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("bodySize"); // 0: a short body

    const QString error = box_texts::titleReplyError();
    QTest::newRow("well-behaved") << int(Fault::None) << "" << true << 0;
    // A message the socket writes in many parts, the last of them long after it was sent:
    // the server's answer comes once it has read it all, and counts.
    QTest::newRow("well-behaved, 8 MiB") << int(Fault::None) << "" << true << 8 * 1024 * 1024;
    QTest::newRow("reads 8 MiB slowly") << int(Fault::ReadsSlowly) << "" << true << 8 * 1024 * 1024;
    QTest::newRow("every reply byte by byte, 8 MiB")
        << int(Fault::OneBytePieces) << "" << true << 8 * 1024 * 1024;
    QTest::newRow("greeting of three lines in three deliveries")
        << int(Fault::GreetingInPieces) << "" << true << 0;
    QTest::newRow("every reply byte by byte") << int(Fault::OneBytePieces) << "" << true << 0;
    QTest::newRow("1 MiB line without CR LF") << int(Fault::HugeLine) << error << false << 0;
    QTest::newRow("replies in bare LFs") << int(Fault::BareLf) << "" << true << 0;
    QTest::newRow("an SSH server's greeting") << int(Fault::SshGreeting) << error << false << 0;
    // A 250 for the message that came before the message had all gone out is out of step:
    // no 送信完了 for what the server cannot have.
    QTest::newRow("the 354 and the 250 together")
        << int(Fault::AnswersAhead) << error << false << 0;
    QTest::newRow("a 250 while 8 MiB of the message are still going out")
        << int(Fault::AnswersEarly) << error << false << 8 * 1024 * 1024;
    // Error replies, hang-ups and silence at each step are the dialogue's script table
    // (fake socket) and the window's failure table (real socket, real boxes).
}

void TstHostileServer::faults() {
    QFETCH(int, fault);
    QFETCH(QString, box);
    QFETCH(bool, done);
    QFETCH(int, bodySize);

    ScriptedSmtpServer server;
    server.setFault(Fault(fault));
    Pass pass(server.port());
    if (bodySize > 0)
        pass.controls.setText(Ctl::txtData, QString(bodySize, u'z'));
    pass.sendPass.sendMail(Recipient::First);

    QTRY_VERIFY_WITH_TIMEOUT(pass.ended(), 10000);
    QCOMPARE(pass.done(), done);
    QCOMPARE(pass.boxes.titles(), box.isEmpty() ? QStringList{} : QStringList{box});
    if (Fault(fault) == Fault::HugeLine)
        QVERIFY(pass.boxes.shown[0].text.size() < 2000);
    if (Fault(fault) == Fault::AnswersAhead || Fault(fault) == Fault::AnswersEarly)
        QVERIFY(pass.boxes.shown[0].text.endsWith("250 2.0.0 queued\r\n"));
    if (Fault(fault) == Fault::SshGreeting) { // at once, not after a time-out
        QVERIFY(!pass.replyTimer.active);
        QVERIFY(pass.boxes.shown[0].text.endsWith("SSH-2.0-OpenSSH_9.2\r\n"));
    }
    // "送信完了" only after the server took the message.
    QCOMPARE(server.messagesAccepted(), done ? 1 : 0);
    // A pass that ends with the line still up says QUIT first, and the server hears it.
    if (done)
        QTRY_VERIFY_WITH_TIMEOUT(server.received().endsWith("QUIT\r\n"), 5000);

    // The next pass, against a server that now behaves, goes through.
    server.setFault(Fault::None);
    pass.boxes.shown.clear();
    pass.sendPass.sendMail(Recipient::First);
    QTRY_VERIFY_WITH_TIMEOUT(pass.done(), 10000);
    QVERIFY(pass.boxes.shown.isEmpty());
    QCOMPARE(server.connections(), 2);
}

void TstHostileServer::resetInData() {
    ScriptedSmtpServer server;
    server.setFault(Fault::ResetInData);
    Pass pass(server.port(), QString(20000, u'x'));
    pass.sendPass.sendMail(Recipient::First);
    QTRY_VERIFY_WITH_TIMEOUT(pass.ended(), 10000);
    QVERIFY(!pass.done());
    // A reset is the server hanging up (or a network error): never a success.
    QVERIFY(pass.boxes.titles().isEmpty() ||
            pass.boxes.titles() == QStringList{box_texts::titleSocketError()});
    QCOMPARE(server.messagesAccepted(), 0);
}

void TstHostileServer::serverThatStopsReading() {
    // RFC 5321, 4.5.3.2.5: a server that takes nothing of the message for three minutes has
    // failed. The minutes are the fake reply timer's.
    ScriptedSmtpServer server;
    server.setFault(Fault::StopsReading);
    // A body larger than the socket buffers: the client cannot hand it all over.
    Pass pass(server.port(), QString(8 * 1024 * 1024, u'y'));
    pass.sendPass.sendMail(Recipient::First);
    QTRY_VERIFY_WITH_TIMEOUT(server.step() == 4, 10000);
    // The buffers fill; then nothing more is taken, and the time-out runs unrestarted.
    QTRY_COMPARE_WITH_TIMEOUT(pass.replyTimer.interval, 3 * 60000, 10000);
    int starts = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        std::exchange(starts, pass.replyTimer.starts) == pass.replyTimer.starts, 10000);
    QTest::qWait(200);
    QCOMPARE(pass.replyTimer.starts, starts);
    QCOMPARE(pass.replyTimer.interval, 3 * 60000);
    QVERIFY(pass.replyTimer.active && !pass.ended());
    pass.replyTimer.fire();
    QVERIFY(pass.ended());
    QVERIFY(!pass.done());
    QCOMPARE(pass.boxes.titles(), QStringList{box_texts::titleSocketError()});
    QCOMPARE(server.messagesAccepted(), 0);
}

QTEST_GUILESS_MAIN(TstHostileServer)
#include "tst_hostile_server.moc"
