#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace vostrel {

// The events of a socket, and who hears them.
//   connected    the connection stands
//   dataArrived  bytes have arrived (all that were waiting)
//   closed       the server closed the connection while a session was under way
//   failed       any other failure: host not found, refused, network error, time-out
//   written      so many more bytes of what was sent have been written to the socket
//
// "Written" is handed to the kernel: in its send buffer, on its way to the server, not
// known to have been read by it. No program can know more: the server's reply is the only
// word of what it has read. Events come in the order in which they happened, so bytes that
// arrive before a `written` event arrived before those bytes had left.
struct SocketEvents {
    std::function<void()> connected;
    std::function<void(const QByteArray &)> dataArrived;
    std::function<void()> closed;
    std::function<void()> failed;
    std::function<void(qint64)> written;
};

// A TCP client socket reporting its events on the window's thread. No event is
// delivered for a connection after close() has been called on it.
class Socket {
public:
    virtual ~Socket() = default;
    // Ends the connection: what was handed to send() still goes out, then the
    // connection is shut down. Safe to call when nothing is connected.
    virtual void close() = 0;
    // Ends the connection at once: what was handed to send() and has not been written is
    // dropped, and the server sees the connection reset. Safe to call when nothing is
    // connected.
    virtual void abort() = 0;
    // Asynchronous: success arrives as `connected`, failure as `failed`. The local port is
    // any free one. A host name with a control character in it names no host: it fails.
    virtual void connectTo(const QString &host, quint16 port) = 0;
    // Hands the bytes over: each part of them that is written to the socket is told as
    // `written`.
    virtual void send(const QByteArray &bytes) = 0;
    // The address of this end of the connection once it stands ("192.0.2.5", "::1");
    // empty while there is none.
    virtual QString localAddress() const = 0;

    // Who hears the events: set once, by their owner. A second call is refused (it would
    // take the events away from the first).
    void setEvents(SocketEvents events) {
        Q_ASSERT_X(!m_eventsSet, "Socket::setEvents", "the events have an owner already");
        if (m_eventsSet)
            return;
        m_events = std::move(events);
        m_eventsSet = true;
    }

protected:
    void notifyConnected() const { call(m_events.connected); }
    void notifyDataArrived(const QByteArray &bytes) const { call(m_events.dataArrived, bytes); }
    void notifyClosed() const { call(m_events.closed); }
    void notifyFailed() const { call(m_events.failed); }
    void notifyWritten(qint64 bytes) const { call(m_events.written, bytes); }

private:
    template <typename Handler, typename... Args>
    static void call(const Handler &handler, const Args &...args) {
        if (handler)
            handler(args...);
    }
    SocketEvents m_events;
    bool m_eventsSet = false;
};

} // namespace vostrel
