#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

// The benchmarks' floor for a pass: a bare lock-step SMTP client on the caller's thread and
// event loop, no window, each command written and flushed as soon as its reply is read.
namespace bench {

inline const QList<QByteArray> &bareCommands() {
    static const QList<QByteArray> commands = {
        "HELO example.com\r\n",
        "MAIL FROM:<sender@example.com>\r\n",
        "RCPT TO:<recipient@example.com>\r\n",
        "DATA\r\n",
        "Subject: \r\nX-Mailer: Vostrel by zelmo_soft\r\n\r\nhello\r\n.\r\n",
        "QUIT\r\n"};
    return commands;
}

// One session with the server on the port, until the server has hung up.
inline void barePass(quint16 port) {
    const QList<QByteArray> &commands = bareCommands();
    QTcpSocket client;
    int next = 0;
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] {
        const QByteArray got = client.readAll();
        for (qsizetype i = 0; i < got.size(); ++i)
            if (got[i] == '\n' && next < commands.size()) {
                client.write(commands[next++]);
                client.flush();
            }
    });
    client.connectToHost(QHostAddress::LocalHost, port);
    // Waits as the window's event loop waits, asleep until the socket has news.
    while (client.state() != QAbstractSocket::UnconnectedState)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace bench
