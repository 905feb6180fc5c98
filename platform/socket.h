#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace vostrel {

// A TCP client socket reporting its four events on the window's thread.
//   onConnect      the connection stands
//   onDataArrival  bytes have arrived (all that were waiting)
//   onClose        the server closed the connection while a session was under way
//   onError        any other failure: host not found, refused, network error, time-out
// No event is delivered for a connection after close() has been called on it.
class Socket {
public:
    virtual ~Socket() = default;
    // Ends the connection: what was handed to send() still goes out, then the
    // connection is shut down. Safe to call when nothing is connected.
    virtual void close() = 0;
    // Asynchronous: success arrives as onConnect, failure as onError. The local port is
    // any free one.
    virtual void connectTo(const QString &host, quint16 port) = 0;
    virtual void send(const QByteArray &bytes) = 0;
    // The address of this end of the connection once it stands ("192.0.2.5", "::1");
    // empty while there is none.
    virtual QString localAddress() const = 0;

    std::function<void()> onConnect;
    std::function<void(const QByteArray &)> onDataArrival;
    std::function<void()> onClose;
    std::function<void()> onError;
};

} // namespace vostrel
