#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "fakes/loopback_pass.h"
#include "fakes/smtp_sink.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

// A delivered message as Python's email package reads it (read_message.py).
QJsonObject readMessage(const QString &path) {
    QProcess p;
    p.start(VOSTREL_SMTP_PYTHON, {VOSTREL_TEST_DIR "/read_message.py", path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {{"defects", QJsonArray{"read_message.py failed: " +
                                       QString::fromUtf8(p.readAllStandardError())}}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

// A whole send pass, with a second recipient, over a real QTcpSocket to a real SMTP server
// (aiosmtpd) on loopback.
class TstSmtpLoopback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!SmtpSink::available())
            QFAIL("no python3 with aiosmtpd here (Debian's python3-aiosmtpd)");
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

        pass.sendPass.sendMail(Recipient::First);
        QTRY_VERIFY_WITH_TIMEOUT(m_sink.has(2) || !boxes.shown.isEmpty(), 20000);
        QVERIFY(boxes.shown.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(controls.text(Ctl::lblStatus), QString(" 9時 05分 送信完了"),
                                  10000);
        QVERIFY(controls.isEnabled(Ctl::cmdSendTest));

        const QStringList rcpts = {"first@example.org", "second@example.net"};
        QStringList ids;
        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(QString::fromUtf8(m_sink.read(i, "env")),
                     "me@example.com\n" + rcpts[i - 1] + "\n");
            // As a mail reader reads it: a valid message, the typed subject and body.
            const QJsonObject read = readMessage(m_sink.path(i, "eml"));
            QCOMPARE(read["defects"].toArray(), QJsonArray());
            QCOMPARE(read["subject"].toString(), QString("テスト"));
            QCOMPARE(read["from"].toString(), QString("me@example.com"));
            QCOMPARE(read["date"].toString(), QString("2026-12-20T09:05:00+09:00"));
            QCOMPARE(read["charset"].toString(), QString("utf-8"));
            QCOMPARE(read["body"].toString(), QString("こんにちは\n.\n..two\nend\n"));
            ids.append(read["message_id"].toString());
            QVERIFY(ids.last().endsWith("@example.com>"));
        }
        QVERIFY(ids[0] != ids[1]);
    }

    void longJapaneseLineFromANamedSender() {
        // aiosmtpd refuses any line over 1000 octets ("500 Line too long"): a paragraph of
        // 700 Japanese characters (2,100 octets in UTF-8) goes out in quoted-printable, is
        // taken, and reads back whole.
        // The sender is written with a name, the recipient with blanks around it.
        LoopbackPass pass(m_sink.port(), LoopbackPass::RealTimeouts);
        const QString paragraph = QStringLiteral("長い段落です。").repeated(100);
        pass.controls.setText(Ctl::txtSender, "Alice <alice@example.test>");
        pass.controls.setText(Ctl::txtRcpt, " bob@example.net ");
        pass.controls.setText(Ctl::txtData, "first\r\n" + paragraph + "\r\nlast");
        int n = 1; // the number the sink gives the next message
        while (m_sink.has(n))
            ++n;
        pass.sendPass.sendMail(Recipient::First);
        QTRY_VERIFY_WITH_TIMEOUT(m_sink.has(n) || !pass.boxes.shown.isEmpty(), 20000);
        QCOMPARE(pass.boxes.titles(), QStringList());
        QCOMPARE(QString::fromUtf8(m_sink.read(n, "env")), "alice@example.test\nbob@example.net\n");
        const QByteArray eml = m_sink.read(n, "eml");
        QVERIFY(eml.contains("Content-Transfer-Encoding: quoted-printable\r\n"));
        for (const QByteArray &l : eml.split('\n'))
            QVERIFY(l.size() <= 999);
        const QJsonObject read = readMessage(m_sink.path(n, "eml"));
        QCOMPARE(read["defects"].toArray(), QJsonArray());
        QCOMPARE(read["from"].toString(), QString("Alice <alice@example.test>"));
        QCOMPARE(read["body"].toString(), "first\n" + paragraph + "\nlast\n");
    }

    void messageLargerThanTheSocketBuffers() {
        // 12 MiB: the socket writes it in many parts as the server reads it, the last long
        // after it was handed over. The server's answer comes once it has read it all, and
        // counts.
        LoopbackPass pass(m_sink.port(), LoopbackPass::RealTimeouts);
        const QString line = QString(98, u'm') + QStringLiteral("\r\n");
        const QString body = line.repeated(12 * 1024 * 1024 / line.size());
        pass.controls.setText(Ctl::txtData, body);
        int n = 1;
        while (m_sink.has(n))
            ++n;
        pass.sendPass.sendMail(Recipient::First);
        QTRY_VERIFY_WITH_TIMEOUT(pass.ended(), 60000);
        QCOMPARE(pass.boxes.titles(), QStringList());
        QVERIFY(pass.done());
        const QByteArray eml = m_sink.read(n, "eml");
        QVERIFY(eml.endsWith("\r\n\r\n" + body.toLatin1() + "\r\n"));
    }

    void twoAddressesInOneFieldAreRefused_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("rcpt");
        QTest::newRow("two in 宛先") << "me@example.com"
                                     << "Taro <a@example.test>, Jiro <b@example.test>";
        QTest::newRow("two in 送信者") << "a@example.test, b@example.test"
                                       << "you@example.org";
    }
    void twoAddressesInOneFieldAreRefused() {
        // Never cut down to one address and reported as sent: the field goes as written,
        // the server refuses it, and the ERROR box shows its answer.
        QFETCH(QString, sender);
        QFETCH(QString, rcpt);
        LoopbackPass pass(m_sink.port(), LoopbackPass::RealTimeouts);
        pass.controls.setText(Ctl::txtSender, sender);
        pass.controls.setText(Ctl::txtRcpt, rcpt);
        int n = 1;
        while (m_sink.has(n))
            ++n;
        pass.sendPass.sendMail(Recipient::First);
        QTRY_VERIFY_WITH_TIMEOUT(pass.ended(), 20000);
        QCOMPARE(pass.boxes.titles(), QStringList{"ERROR"});
        QVERIFY2(pass.boxes.shown[0].text.contains("\r\n5"), qPrintable(pass.boxes.shown[0].text));
        QVERIFY(!pass.done());
        QVERIFY(!m_sink.has(n));
    }

    void refusedConnection() {
        // A port nobody listens on: bind one, note it, close it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 dead = probe.serverPort();
        probe.close();

        LoopbackPass pass(dead, LoopbackPass::RealTimeouts);
        pass.sendPass.sendMail(Recipient::First);
        QTRY_COMPARE_WITH_TIMEOUT(pass.boxes.titles(), QStringList{"エラー大発生！！！"}, 10000);
        QVERIFY(pass.controls.isEnabled(Ctl::cmdSendTest));
    }

private:
    SmtpSink m_sink;
};

QTEST_GUILESS_MAIN(TstSmtpLoopback)
#include "tst_smtp_loopback.moc"
