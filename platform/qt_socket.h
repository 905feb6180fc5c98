#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include "platform/socket.h"

namespace vostrel {

// Socket over QTcpSocket.
//
// Events reach the logic through queued calls, never from inside a QTcpSocket signal: the
// QTcpSocket's slots only take the bytes (or note what happened) and post the event, much as
// the older tool's socket control delivered its events through window messages. A handler is
// thus free to open a modal box, close the socket or start the next connection. Inside the
// box's nested event loop the old QTcpSocket may go (deleted once it has hung up or its
// linger time has run out), and none of its signals and nothing fed by them is on the stack
// then.
//
// Each connection gets a QTcpSocket of its own, a child of this, and a number. An event
// carries the number of its connection and is dropped if close() has ended that connection
// by the time it comes due, so no event arrives for a connection after close(). close() detaches
// the QTcpSocket and lets it hand over what was sent (a QUIT, say) in the background before it
// goes.
class QtSocket final : public QObject, public Socket {
public:
    static constexpr int defaultLingerMs = 10000;

    // lingerMs: how long a closed connection may take to hand over its last bytes.
    explicit QtSocket(int lingerMs = defaultLingerMs);
    ~QtSocket() override;

    void close() override;
    void abort() override;
    void connectTo(const QString &host, quint16 port) override;
    void send(const QByteArray &bytes) override;
    QString localAddress() const override;

private:
    enum class Event { Connected, DataArrived, Closed, Failed, Written };

    void post(quint64 connection, Event event, QByteArray bytes = {}, qint64 count = 0);
    void deliver(quint64 connection, Event event, const QByteArray &bytes, qint64 count);
    void onSocketError(quint64 connection, QAbstractSocket::SocketError error);
    void onDisconnected(quint64 connection);

    int m_lingerMs;
    QObject m_events; // receives the queued events; pending ones go with it
    QPointer<QTcpSocket> m_socket;
    quint64 m_connection = 0; // number of the current connection
    bool m_underWay = false;  // the current connection may still raise Close or Error
};

} // namespace vostrel
