#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "fakes/rig.h"
#include "fakes/smtp_sink.h"
#include "platform/qt_services.h"
#include "platform/qt_socket.h"

using namespace vostrel;
using namespace vostrel::fake;

// A whole send pass, with a second recipient, over a real QTcpSocket to a real SMTP server
// (aiosmtpd) on loopback.
class TstSmtpLoopback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_sink.port() != 0, "python3 with aiosmtpd is needed"); }

    void passWithSecondRecipient() {
        QObject context;
        FakeControls controls;
        FakeMessageBoxes boxes;
        QStringList sounds;
        FakeBeeper beeper(sounds);
        FakeSleeper sleeper(sounds);
        FakeClock clock;
        clock.reading = {9, 5};
        FakeNumberReader numbers;
        FakeFiles files;
        QtDeferrer deferrer(&context);
        FakeProcess process;
        Services sv{controls, boxes, beeper,   sleeper, clock,
                    numbers,  files, deferrer, process, NarrowCodec("UTF-8")};
        QtTimer replyTimer(&context);
        QtSocket sck1(&context);
        sck1.mapPort(25, m_sink.port());
        Module1 module(sv, sck1, replyTimer);
        SmtpDialogue &d = module.dialogue();
        sck1.onConnect = [&d] { d.sck1_Connect(); };
        sck1.onDataArrival = [&d](const QByteArray &b) { d.sck1_DataArrival(b); };
        sck1.onClose = [&d] { d.sck1_Close(); };
        sck1.onError = [&d] { d.sck1_Error(); };

        controls.setText(Ctl::txtSmtpHost, "127.0.0.1");
        controls.setText(Ctl::txtSender, "me@example.com");
        controls.setText(Ctl::txtRcpt, "first@example.org");
        controls.setText(Ctl::txtRcpt2, "second@example.net");
        controls.setText(Ctl::txtSubject, "テスト");
        controls.setText(Ctl::txtData, "こんにちは\r\n.\r\n..two\r\nend");

        module.SendMail(0);
        QTRY_VERIFY_WITH_TIMEOUT(m_sink.has(2) || !boxes.shown.isEmpty(), 20000);
        QVERIFY(boxes.shown.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(controls.text(Ctl::lblStatus), QString(" 9時 05分 送信完了"),
                                  10000);
        QVERIFY(controls.isEnabled(Ctl::cmdSendTest));

        const QByteArray expected = "Subject: テスト\r\nX-Mailer: Vostrel by zelmo_soft\r\n\r\n"
                                    "こんにちは\r\n.\r\n..two\r\nend\r\n";
        const QStringList rcpts = {"first@example.org", "second@example.net"};
        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(m_sink.read(i, "eml"), expected);
            QCOMPARE(QString::fromUtf8(m_sink.read(i, "env")),
                     "me@example.com\n" + rcpts[i - 1] + "\n");
        }
    }

    void refusedConnection() {
        // A port nobody listens on: bind one, note it, close it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 dead = probe.serverPort();
        probe.close();

        QObject context;
        Rig rig;
        QtTimer replyTimer(&context);
        QtSocket sck1(&context);
        sck1.mapPort(25, dead);
        QtDeferrer deferrer(&context);
        Services sv = rig.services;
        Module1 module(sv, sck1, replyTimer);
        SmtpDialogue &d = module.dialogue();
        sck1.onError = [&d] { d.sck1_Error(); };
        sck1.onClose = [&d] { d.sck1_Close(); };
        rig.setFields("127.0.0.1", "me@example.com", "you@example.org");
        module.SendMail(0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.titles(), QStringList{"エラー大発生！！！"}, 10000);
        QVERIFY(rig.controls.isEnabled(Ctl::cmdSendTest));
    }

private:
    SmtpSink m_sink;
};

QTEST_GUILESS_MAIN(TstSmtpLoopback)
#include "tst_smtp_loopback.moc"
