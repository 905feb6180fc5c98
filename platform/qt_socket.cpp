#include "platform/qt_socket.h"

#include <QHostAddress>
#include <QTimer>

namespace vostrel {

namespace {
// How long a closed connection may take to hand its last bytes over before it is cut.
constexpr int lingerMs = 10000;
} // namespace

QtSocket::QtSocket(QObject *parent) : m_parent(parent) {}

QtSocket::~QtSocket() {
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
        m_socket->abort();
    }
}

void QtSocket::connectTo(const QString &host, quint16 port) {
    close();
    auto *s = new QTcpSocket(m_parent);
    m_socket = s;
    m_underWay = true;
    QObject::connect(s, &QTcpSocket::connected, s, [this] {
        if (onConnect)
            onConnect();
    });
    QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        const QByteArray bytes = s->readAll();
        if (onDataArrival)
            onDataArrival(bytes);
    });
    QObject::connect(s, &QTcpSocket::errorOccurred, s,
                     [this](QAbstractSocket::SocketError e) { onSocketError(e); });
    QObject::connect(s, &QTcpSocket::disconnected, s, [this] { onDisconnected(); });
    if (m_localPort != 0)
        s->bind(QHostAddress::Any, m_localPort);
    s->connectToHost(host, m_portMap.value(port, port));
}

void QtSocket::onSocketError(QAbstractSocket::SocketError error) {
    if (!m_underWay)
        return;
    m_underWay = false;
    // The server hanging up is the Close event, never an Error.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        if (onClose)
            onClose();
    } else if (onError) {
        onError();
    }
}

void QtSocket::onDisconnected() {
    if (!m_underWay)
        return;
    m_underWay = false;
    if (onClose)
        onClose();
}

void QtSocket::send(const QByteArray &bytes) {
    if (m_socket)
        m_socket->write(bytes);
}

void QtSocket::close() {
    m_underWay = false;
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
    QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
    QTimer::singleShot(lingerMs, s, [s] {
        s->abort();
        s->deleteLater();
    });
    s->disconnectFromHost();
}

} // namespace vostrel
