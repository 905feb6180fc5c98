#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace vostrel {

// The four events of a socket, and who hears them.
//   connected    the connection stands
//   dataArrived  bytes have arrived (all that were waiting)
//   closed       the server closed the connection while a session was under way
//   failed       any other failure: host not found, refused, network error, time-out
struct SocketEvents {
    std::function<void()> connected;
    std::function<void(const QByteArray &)> dataArrived;
    std::function<void()> closed;
    std::function<void()> failed;
};

// A TCP client socket reporting its four events on the window's thread. No event is
// delivered for a connection after close() has been called on it.
class Socket {
public:
    virtual ~Socket() = default;
    // Ends the connection: what was handed to send() still goes out, then the
    // connection is shut down. Safe to call when nothing is connected.
    virtual void close() = 0;
    // Asynchronous: success arrives as `connected`, failure as `failed`. The local port is
    // any free one.
    virtual void connectTo(const QString &host, quint16 port) = 0;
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
    void raiseConnect() const { call(m_events.connected); }
    void raiseDataArrival(const QByteArray &bytes) const { call(m_events.dataArrived, bytes); }
    void raiseClose() const { call(m_events.closed); }
    void raiseError() const { call(m_events.failed); }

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
