#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSemaphore>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vostrel::fake {

// The SMTP server of the tests and the benchmarks, on loopback: it answers in lock step as a
// well-behaved server does, or misbehaves on request, and times each step of each session.
//
// It runs on a thread of its own with blocking sockets, so that it answers and takes its
// times whatever the client's thread is doing, and puts nothing into that thread's event
// loop; what the tests read of it is kept under a lock. It serves one connection after the
// other, as the client makes them: a new one cuts short the wait of a session that reads
// no more. Steps are counted as the client sees them: 0 greeting, 1 HELO, 2 MAIL FROM, 3
// RCPT TO, 4 DATA, 5 the message, 6 QUIT.
class ScriptedSmtpServer : public QObject {
public:
    enum class Fault {
        None,
        GreetingInPieces, // a three-line greeting, one delivery a line, with small delays
        OneBytePieces,    // every reply one byte at a time, with small delays
        ReplyCode,        // `code` instead of the right reply at `step` (421: then hang up)
        Close,            // hang up instead of replying at `step`
        Silent,           // say nothing at `step`
        HugeLine,         // 1 MiB without CR LF instead of the greeting
        InvalidBytes,     // a 554 with bytes no code page knows, at `step`
        ResetInData,      // a TCP reset once part of the message has arrived
        StopsReading,     // answers up to the 354 to DATA, then reads nothing more
        AnswersAhead,     // the 354 to DATA and a 250 for the message together
        AnswersEarly,     // a 250 for the message after its first kilobyte, then reads no more
        ReadsSlowly,      // reads the message 64 KiB at a time, a part every 2 ms
        BareLf,           // every reply line ends with LF alone, as a rig typed into nc
        SshGreeting,      // an SSH server's greeting, then nothing
    };

    // The times of a session that went all the way to its QUIT, in µs: for each of the six
    // replies up to the one to the message, from its being handed to the kernel to the
    // client's next command (the message, after the 354) having been read whole; and the
    // whole session, from the accept to the QUIT read.
    static constexpr int timedSteps = 6;
    struct SessionTimes {
        std::array<double, timedSteps> reaction{};
        double whole = 0;
    };

    // threadStart: run first on the server's thread (a benchmark places it on CPUs of its
    // own there).
    explicit ScriptedSmtpServer(std::function<void()> threadStart = {})
        : m_threadStart(std::move(threadStart)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            ::listen(m_listen, 16) == 0 &&
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serveAll(); });
    }
    ~ScriptedSmtpServer() override {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            if (m_current && m_current->fd >= 0)
                ::shutdown(m_current->fd, SHUT_RDWR); // wakes the session's wait
        }
        ::shutdown(m_listen, SHUT_RDWR); // and the accept
        m_thread.join();
        ::close(m_listen);
    }
    ScriptedSmtpServer(const ScriptedSmtpServer &) = delete;
    ScriptedSmtpServer &operator=(const ScriptedSmtpServer &) = delete;

    // 0 when it could not listen.
    quint16 port() const { return m_port; }
    void setFault(Fault f, int step = 0, QByteArray code = {}) {
        std::lock_guard lock(m_mutex);
        m_code = std::move(code);
        m_faultStep = step;
        m_fault = f;
    }
    // false: a QUIT is read and left unanswered, the line kept open.
    std::atomic<bool> answersQuit = true;
    // Run on the thread that made the server, with the step the server is about to answer,
    // the server waiting for it: what happens on the client's side while the server takes
    // its time.
    void setBeforeReplying(std::function<void(int step)> call) {
        std::lock_guard lock(m_mutex);
        m_hasBeforeReplying = bool(call);
        m_beforeReplying = std::move(call);
    }

    // What the client sent, over all connections, as the server has read it.
    QByteArray received() const {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    int connections() const {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }
    // The step the latest connection reached; -1 before the first.
    int step() const {
        std::lock_guard lock(m_mutex);
        return m_step;
    }
    int messagesAccepted() const {
        std::lock_guard lock(m_mutex);
        return m_messagesAccepted;
    }
    // What the client has sent so far, over all connections: what the server has read, and
    // what waits unread in the kernel for the connection under way (but for what the server
    // is taking in at that moment).
    QByteArray sentSoFar() const {
        std::lock_guard lock(m_mutex);
        QByteArray all = m_received;
        if (m_current && m_current->fd >= 0) {
            QByteArray waiting(1 << 16, '\0');
            const ssize_t n = ::recv(m_current->fd, waiting.data(), size_t(waiting.size()),
                                     MSG_PEEK | MSG_DONTWAIT);
            if (n > 0)
                all += waiting.left(n);
        }
        return all;
    }
    // Sessions over, the connection closed.
    int sessionsEnded() const { return m_sessionsEnded.load(); }
    // The times of the sessions that went all the way, since the last call.
    std::vector<SessionTimes> takeTimes() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_times, {});
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Conn {
        int fd = -1;           // -1 once closed; changed under the lock
        QByteArray in;         // read and not yet taken as a command
        qsizetype scanned = 0; // of `in`, looked at for the end of a command
        int step = 0;
        bool slow = false; // reads a part at a time
        Clock::time_point start;
        Clock::time_point replied; // when the latest reply was handed to the kernel
        SessionTimes times;
    };

    static QByteArray normalReply(int s) {
        static const QList<QByteArray> replies = {"220 scripted ESMTP\r\n",
                                                  "250 scripted\r\n",
                                                  "250 2.1.0 Ok\r\n",
                                                  "250 2.1.5 Ok\r\n",
                                                  "354 go ahead\r\n",
                                                  "250 2.0.0 queued\r\n",
                                                  "221 bye\r\n"};
        return replies.value(s);
    }

    void serveAll() {
        if (m_threadStart)
            m_threadStart();
        while (!m_stop) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (m_stop || (errno != EINTR && errno != ECONNABORTED))
                    return;
                continue;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Conn c;
            c.fd = fd;
            c.start = Clock::now();
            bool stopping;
            {
                std::lock_guard lock(m_mutex);
                stopping = m_stop;
                m_current = &c;
                ++m_connections;
                m_step = 0;
            }
            if (!stopping)
                serve(c);
            closeConn(c);
            {
                std::lock_guard lock(m_mutex);
                m_current = nullptr;
            }
            ++m_sessionsEnded;
        }
    }

    void serve(Conn &c) {
        if (!reply(c, 0))
            return;
        while (!m_stop) {
            if (!readMore(c))
                return;
            if (!takeCommands(c))
                return;
        }
    }

    // Waits for bytes and takes what has come (64 KiB at most, every 2 ms, when reading
    // slowly); false once the connection has ended.
    bool readMore(Conn &c) {
        if (c.slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const size_t room = c.slow ? 64 * 1024 : m_buffer.size();
        ssize_t n;
        do
            n = ::recv(c.fd, m_buffer.data(), room, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0 || m_stop)
            return false;
        c.in.append(m_buffer.data(), n);
        std::lock_guard lock(m_mutex);
        m_received.append(m_buffer.data(), n);
        return true;
    }

    // Takes each whole command that has come and answers it; false once the session is over.
    bool takeCommands(Conn &c) {
        for (;;) {
            // After the 354 to DATA the message comes, up to the line with the dot.
            const bool inMessage = c.step == 4;
            const QByteArrayView end = inMessage ? "\r\n.\r\n" : "\r\n";
            const qsizetype at = c.in.indexOf(end, std::max<qsizetype>(0, c.scanned));
            if (at < 0) {
                c.scanned = std::max<qsizetype>(0, c.in.size() - end.size() + 1);
                const Fault f = m_fault;
                if (f == Fault::ResetInData && inMessage && c.in.size() > 1000) {
                    reset(c);
                    return false;
                }
                if (f == Fault::AnswersEarly && inMessage && c.in.size() > 1000) {
                    send(c, normalReply(5));
                    waitForTheEnd(c);
                    return false;
                }
                return true;
            }
            const QByteArray line = c.in.left(at);
            c.in.remove(0, at + end.size());
            c.scanned = 0;
            if (c.step <= 5)
                c.times.reaction[size_t(c.step)] =
                    std::chrono::duration<double, std::micro>(Clock::now() - c.replied).count();
            // QUIT, whenever it comes (after an error reply, say): 221 and hang up, as a
            // real server does.
            if (!inMessage && line.compare("QUIT", Qt::CaseInsensitive) == 0) {
                if (c.step == 5) {
                    c.times.whole =
                        std::chrono::duration<double, std::micro>(Clock::now() - c.start).count();
                    std::lock_guard lock(m_mutex);
                    m_times.push_back(c.times);
                }
                setStep(c, 6);
                if (!answersQuit) {
                    waitForTheEnd(c, true);
                    return false;
                }
                send(c, m_fault == Fault::BareLf ? QByteArray("221 bye\n") : normalReply(6));
                hangUp(c);
                return false;
            }
            setStep(c, c.step + 1);
            if (!reply(c, c.step))
                return false;
        }
    }

    // Answers the step; false once the session is over.
    bool reply(Conn &c, int step) {
        if (m_hasBeforeReplying)
            runBeforeReplying(step);
        const Fault f = m_fault;
        if (step == m_faultStep) {
            switch (f) {
            case Fault::ReplyCode: {
                QByteArray code;
                {
                    std::lock_guard lock(m_mutex);
                    code = m_code;
                }
                send(c, code);
                // 421: the server is going away (RFC 5321, 3.8).
                if (code.startsWith("421")) {
                    hangUp(c);
                    return false;
                }
                return true;
            }
            case Fault::Close:
                hangUp(c);
                return false;
            case Fault::Silent:
                return true;
            case Fault::InvalidBytes:
                send(c, "554 \xff\xfe\x80 bad\r\n");
                return true;
            default:
                break;
            }
        }
        if (step == 0 && f == Fault::HugeLine) {
            send(c, QByteArray(1024 * 1024, 'x'));
            return true;
        }
        if (step == 0 && f == Fault::SshGreeting) {
            send(c, "SSH-2.0-OpenSSH_9.2\r\n");
            return true;
        }
        if (step == 0 && f == Fault::GreetingInPieces) {
            sendInPieces(c, {"220-scripted ESMTP\r\n", "220-no UCE\r\n", "220 go ahead\r\n"});
            return true;
        }
        if (step == 5 && f == Fault::ResetInData) {
            reset(c);
            return false;
        }
        if (step == 4 && f == Fault::AnswersAhead) {
            send(c, normalReply(4) + normalReply(5));
            return true;
        }
        if (step == 4 && f == Fault::StopsReading) {
            send(c, normalReply(4));
            waitForTheEnd(c);
            return false;
        }
        if (step == 4 && f == Fault::ReadsSlowly)
            c.slow = true;
        QByteArray r = normalReply(step);
        if (f == Fault::BareLf)
            r.replace("\r\n", "\n");
        if (step == 5) {
            std::lock_guard lock(m_mutex);
            ++m_messagesAccepted;
        }
        if (f == Fault::OneBytePieces) {
            QList<QByteArray> pieces;
            for (char b : r)
                pieces.append(QByteArray(1, b));
            sendInPieces(c, pieces);
        } else {
            send(c, r);
        }
        if (step == 6) {
            hangUp(c);
            return false;
        }
        return true;
    }

    void setStep(Conn &c, int step) {
        c.step = step;
        std::lock_guard lock(m_mutex);
        m_step = step;
    }

    void send(Conn &c, const QByteArray &bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n =
                ::send(c.fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return; // the client has gone
            sent += n;
        }
        c.replied = Clock::now();
    }

    // One piece every 2 ms or so, each in its own delivery.
    void sendInPieces(Conn &c, const QList<QByteArray> &pieces) {
        for (const QByteArray &piece : pieces) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            send(c, piece);
        }
    }

    // Runs the tests' call on their thread and waits for it (or for the server's end).
    void runBeforeReplying(int step) {
        std::function<void(int)> call;
        {
            std::lock_guard lock(m_mutex);
            call = m_beforeReplying;
        }
        if (!call)
            return;
        auto done = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            this,
            [call, step, done] {
                call(step);
                done->release();
            },
            Qt::QueuedConnection);
        while (!done->tryAcquire(1, 50))
            if (m_stop)
                return;
    }

    // Hangs up as a server does: no more from this side, what the client still sends is
    // read, until it hangs up too.
    void hangUp(Conn &c) {
        ::shutdown(c.fd, SHUT_WR);
        waitForTheEnd(c, true);
    }

    // Waits until the client has ended the connection, reading what it sends or not; not
    // reading, only until the client makes a new connection (a client whose last bytes wait
    // for a server that reads no more may take its time to hang up).
    void waitForTheEnd(Conn &c, bool reading = false) {
        while (!m_stop) {
            pollfd p[] = {{c.fd, short(reading ? POLLIN : POLLRDHUP), 0}, {m_listen, POLLIN, 0}};
            if (::poll(p, reading ? 1 : 2, 50) == 0)
                continue;
            if (!reading || !readMore(c))
                return;
        }
    }

    // Ends the connection with RST instead of FIN.
    void reset(Conn &c) {
        const struct linger l = {1, 0};
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        closeConn(c);
    }

    void closeConn(Conn &c) {
        std::lock_guard lock(m_mutex);
        if (c.fd >= 0)
            ::close(c.fd);
        c.fd = -1;
    }

    std::function<void()> m_threadStart;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_sessionsEnded = 0;
    std::atomic<Fault> m_fault = Fault::None;
    std::atomic<int> m_faultStep = -1;
    std::atomic<bool> m_hasBeforeReplying = false;
    std::vector<char> m_buffer = std::vector<char>(256 * 1024); // what recv reads into
    std::thread m_thread;

    mutable std::mutex m_mutex; // guards what follows
    Conn *m_current = nullptr;  // the connection under way
    QByteArray m_code;
    std::function<void(int)> m_beforeReplying;
    QByteArray m_received;
    int m_connections = 0;
    int m_step = -1;
    int m_messagesAccepted = 0;
    std::vector<SessionTimes> m_times;
};

} // namespace vostrel::fake
