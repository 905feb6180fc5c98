/*
 * Turns SIGTERM, SIGHUP and SIGINT into onRequest calls made from Qt's event loop. The signal
 * handler writes a byte to a socket pair, whose notifier runs takeSignals() to drain it. The pair
 * is process-wide, hence one object at a time.
 */
#include "platform/qt_end_requests.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vostrel {

namespace {

constexpr int caught[] = {SIGTERM, SIGHUP, SIGINT};

// The socket pair's two ends: the handler writes, the notifier reads.
int signalFds[2] = {-1, -1};

extern "C" void onSignal(int) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: when the pair is full, a request is already waiting.
    [[maybe_unused]] const ssize_t written = ::write(signalFds[1], &byte, 1);
    errno = saved;
}

} // namespace

QtEndRequests::QtEndRequests(QObject *parent, std::function<void()> onRequest)
    : QObject(parent), m_onRequest(std::move(onRequest)) {
    Q_ASSERT_X(signalFds[0] < 0, "QtEndRequests", "one in a process");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalFds) != 0) {
        signalFds[0] = signalFds[1] = -1;
    } else {
        m_notifier = new QSocketNotifier(signalFds[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { takeSignals(); });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int s : caught)
            ::sigaction(s, &action, nullptr);
    }
}

QtEndRequests::~QtEndRequests() {
    if (!m_notifier)
        return;
    // The default actions come back before the ends close, so that a later signal does not write
    // to a closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : caught)
        ::sigaction(s, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(signalFds[0]);
    ::close(signalFds[1]);
    signalFds[0] = signalFds[1] = -1;
}

void QtEndRequests::takeSignals() {
    char bytes[16];
    bool any = false;
    // Signals that pile up give one call: three bytes go in one read, then the empty non-blocking
    // socket returns -1.
    while (::read(signalFds[0], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        m_onRequest();
}

} // namespace vostrel
