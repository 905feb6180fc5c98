#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "fakes/loopback_pass.h"
#include "fakes/smtp_sink.h"

using namespace vostrel;
using namespace vostrel::fake;

// A whole send pass, with a second recipient, over a real QTcpSocket to a real SMTP server
// (aiosmtpd) on loopback.
class TstSmtpLoopback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!SmtpSink::available())
            QSKIP("no python3 with aiosmtpd here (Debian's python3-aiosmtpd)");
        QVERIFY2(m_sink.port() != 0, "aiosmtpd did not start");
    }

    void passWithSecondRecipient() {
        LoopbackPass pass(m_sink.port(), LoopbackPass::RealTimeouts);
        FakeControls &controls = pass.controls;
        FakeMessageBoxes &boxes = pass.boxes;
        controls.setText(Ctl::txtSmtpHost, "127.0.0.1");
        controls.setText(Ctl::txtSender, "me@example.com");
        controls.setText(Ctl::txtRcpt, "first@example.org");
        // Typed in angle brackets: goes out as it stands.
        controls.setText(Ctl::txtRcpt2, "<second@example.net>");
        controls.setText(Ctl::txtSubject, "テスト");
        controls.setText(Ctl::txtData, "こんにちは\r\n.\r\n..two\r\nend");

        pass.sendPass.SendMail(0);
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

        LoopbackPass pass(dead, LoopbackPass::RealTimeouts);
        pass.sendPass.SendMail(0);
        QTRY_COMPARE_WITH_TIMEOUT(pass.boxes.titles(), QStringList{"エラー大発生！！！"}, 10000);
        QVERIFY(pass.controls.isEnabled(Ctl::cmdSendTest));
    }

private:
    SmtpSink m_sink;
};

QTEST_GUILESS_MAIN(TstSmtpLoopback)
#include "tst_smtp_loopback.moc"
