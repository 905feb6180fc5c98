#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include "platform/socket.h"

namespace vostrel {

// Socket over QTcpSocket. Each connection gets a QTcpSocket of its own; close() detaches
// it from the events and lets it finish sending in the background before it goes.
class QtSocket final : public Socket {
public:
    explicit QtSocket(QObject *parent);
    ~QtSocket() override;

    // Tests only: connect to another port where the program asks for `from`.
    void mapPort(quint16 from, quint16 to) { m_portMap.insert(from, to); }

    void close() override;
    void setLocalPort(quint16 port) override { m_localPort = port; }
    void connectTo(const QString &host, quint16 port) override;
    void send(const QByteArray &bytes) override;

private:
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();

    QObject *m_parent;
    QPointer<QTcpSocket> m_socket;
    quint16 m_localPort = 0;
    bool m_underWay = false; // a session that may still raise Close or Error
    QHash<quint16, quint16> m_portMap;
};

} // namespace vostrel
