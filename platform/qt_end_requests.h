#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vostrel {

// The polite requests to end the program that come as signals: SIGTERM (systemd, a logout,
// kill), SIGHUP (the terminal it was started from closed), SIGINT (Ctrl+C). Each is heard
// on the window's thread, from the event loop, also while a modal box runs its own: the
// signal handler only writes a byte to a socket pair, whose notifier calls onRequest. A
// forced end (SIGKILL) cannot be heard. (An X11 session manager ends the session through
// Qt, which closes the window when told to die.)
//
// One at a time in a process; the signals go back to their default handling when this goes.
class QtEndRequests final : public QObject {
public:
    QtEndRequests(QObject *parent, std::function<void()> onRequest);
    ~QtEndRequests() override;

    QtEndRequests(const QtEndRequests &) = delete;
    QtEndRequests &operator=(const QtEndRequests &) = delete;

private:
    void takeSignals();

    std::function<void()> m_onRequest;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace vostrel
