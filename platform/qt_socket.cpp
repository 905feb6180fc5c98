#include "platform/qt_socket.h"

#include "platform/qt_address.h"

#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

namespace vostrel {

QtSocket::QtSocket(int lingerMs) : m_lingerMs(lingerMs) {}

QtSocket::~QtSocket() {
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
        m_socket->abort();
    }
}

void QtSocket::connectTo(const QString &host, quint16 port) {
    close();
    auto *s = new QTcpSocket(this);
    m_socket = s;
    m_underWay = true;
    const quint64 connection = ++m_connection;
    // The slots below only post; the logic runs once the signal has returned.
    QObject::connect(s, &QTcpSocket::connected, s,
                     [this, connection] { post(connection, Event::Connected); });
    QObject::connect(s, &QTcpSocket::readyRead, s,
                     [this, connection, s] { post(connection, Event::DataArrived, s->readAll()); });
    QObject::connect(
        s, &QTcpSocket::errorOccurred, s,
        [this, connection](QAbstractSocket::SocketError e) { onSocketError(connection, e); });
    QObject::connect(s, &QTcpSocket::disconnected, s,
                     [this, connection] { onDisconnected(connection); });
    // Emitted as soon as the kernel has taken a part, from inside write() and flush() too.
    QObject::connect(s, &QTcpSocket::bytesWritten, s,
                     [this, connection](qint64 n) { post(connection, Event::Written, {}, n); });
    // The resolver reads a name as a C string: "127.0.0.1\0.evil.example" would reach
    // 127.0.0.1. No host name holds a control character; such a name fails as one that
    // cannot be found, before anything is looked up.
    if (std::any_of(host.begin(), host.end(),
                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; })) {
        onSocketError(connection, QAbstractSocket::HostNotFoundError);
        return;
    }
    s->connectToHost(host, port);
}

void QtSocket::post(quint64 connection, Event event, QByteArray bytes, qint64 count) {
    QMetaObject::invokeMethod(
        &m_events,
        [this, connection, event, bytes = std::move(bytes), count] {
            deliver(connection, event, bytes, count);
        },
        Qt::QueuedConnection);
}

void QtSocket::deliver(quint64 connection, Event event, const QByteArray &bytes, qint64 count) {
    if (connection != m_connection || !m_socket)
        return; // closed since
    switch (event) {
    case Event::Connected:
        notifyConnected();
        return;
    case Event::DataArrived:
        notifyDataArrived(bytes);
        return;
    case Event::Closed:
        notifyClosed();
        return;
    case Event::Failed:
        notifyFailed();
        return;
    case Event::Written:
        notifyWritten(count);
        return;
    }
}

void QtSocket::onSocketError(quint64 connection, QAbstractSocket::SocketError error) {
    if (!m_underWay)
        return;
    m_underWay = false;
    // The server hanging up is `closed`, never `failed`.
    post(connection,
         error == QAbstractSocket::RemoteHostClosedError ? Event::Closed : Event::Failed);
}

void QtSocket::onDisconnected(quint64 connection) {
    if (!m_underWay)
        return;
    m_underWay = false;
    post(connection, Event::Closed);
}

void QtSocket::send(const QByteArray &bytes) {
    if (!m_socket)
        return;
    // Handed to the kernel now, without blocking, rather than once the event loop comes
    // round to the socket again: by then the window may be busy repainting.
    m_socket->write(bytes);
    m_socket->flush();
}

QString QtSocket::localAddress() const {
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return {};
    return addressText(m_socket->localAddress());
}

void QtSocket::abort() {
    m_underWay = false;
    ++m_connection;
    QTcpSocket *s = m_socket;
    m_socket = nullptr;
    if (!s)
        return;
    QObject::disconnect(s, nullptr, nullptr, nullptr);
    // A zero linger time: the kernel drops what it still holds to send and resets the
    // connection, rather than sending it all and then closing as usual.
    if (const qintptr fd = s->socketDescriptor(); fd >= 0) {
        const struct linger now = {1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    s->abort();
    s->deleteLater();
}

void QtSocket::close() {
    m_underWay = false;
    ++m_connection; // events still on their way for the old connection are dropped
    QTcpSocket *s = m_socket;
    m_socket = nullptr;
    if (!s)
        return;
    QObject::disconnect(s, nullptr, nullptr, nullptr);
    if (s->state() != QAbstractSocket::ConnectedState) {
        s->abort();
        s->deleteLater();
        return;
    }
    // Let what was written (a QUIT, say) go out, then shut the connection down.
    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    // A child of the socket, so that it goes with it: a single shot aimed at the socket
    // would stay registered for its whole time after the socket had gone.
    auto *linger = new QTimer(s);
    linger->setSingleShot(true);
    QObject::connect(linger, &QTimer::timeout, s, [s] {
        s->abort();
        s->deleteLater();
    });
    linger->start(m_lingerMs);
    s->disconnectFromHost();
}

} // namespace vostrel
