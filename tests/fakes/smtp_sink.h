#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace vostrel::fake {

// The real SMTP server of the tests (aiosmtpd, see smtp_sink.py) on a free loopback port.
// Messages land in dir() as N.eml and N.env. Stopped when this goes.
class SmtpSink {
public:
    // Whether the build found a python3 with aiosmtpd.
    static bool available() { return VOSTREL_SMTP_PYTHON[0] != '\0'; }

    SmtpSink() {
        if (!available())
            return;
        m_server.setProgram(VOSTREL_SMTP_PYTHON);
        m_server.setArguments({VOSTREL_TEST_DIR "/smtp_sink.py", m_out.path()});
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return;
        QDeadlineTimer deadline(15000);
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running &&
               !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        m_port = quint16(m_server.readLine().trimmed().toUInt());
    }
    ~SmtpSink() {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    // 0 when the server could not start.
    quint16 port() const { return m_port; }
    // Where the messages land.
    QString dir() const { return m_out.path(); }
    QString path(int n, const char *ext) const {
        return m_out.filePath(QString::number(n) + QLatin1Char('.') + QLatin1String(ext));
    }
    bool has(int n) const { return QFile::exists(path(n, "eml")); }
    QByteArray read(int n, const char *ext) const {
        QFile f(path(n, ext));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_out;
    QProcess m_server;
    quint16 m_port = 0;
};

} // namespace vostrel::fake
