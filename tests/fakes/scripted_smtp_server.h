#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

#include <sys/socket.h>

namespace vostrel::fake {

// An SMTP server on loopback that misbehaves on request. Steps are counted as the client
// sees them: 0 greeting, 1 HELO, 2 MAIL FROM, 3 RCPT TO, 4 DATA, 5 the message, 6 QUIT.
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

    ScriptedSmtpServer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    void setFault(Fault f, int step = 0, QByteArray code = {}) {
        m_fault = f;
        m_faultStep = step;
        m_code = std::move(code);
    }

    // What the client sent, over all connections.
    QByteArray received;
    int connections = 0;
    int step = -1;            // the step the current connection has reached
    int messagesAccepted = 0; // messages answered with 250
    bool answersQuit = true;  // false: a QUIT is read and left unanswered, the line kept open
    // Called with the step as the server is about to answer it: what happens on the client's
    // side while the server takes its time.
    std::function<void(int step)> beforeReplying;

    // What the client has sent so far, over all connections: what the server has read, and
    // what waits unread in the kernel for the latest connection. It runs no event loop.
    QByteArray sentSoFar() const {
        QByteArray all = received;
        if (m_client && m_client->socketDescriptor() >= 0) {
            QByteArray waiting(1 << 16, '\0');
            const ssize_t n = ::recv(int(m_client->socketDescriptor()), waiting.data(),
                                     size_t(waiting.size()), MSG_PEEK | MSG_DONTWAIT);
            if (n > 0)
                all += waiting.left(n);
        }
        return all;
    }

private:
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

    // Each connection has its own input and step; `step` shows the latest connection's.
    struct Conn {
        QByteArray in;
        int step = 0;
    };

    void accept() {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            ++connections;
            m_client = s;
            m_conns.insert(s, Conn{});
            step = 0;
            QObject::connect(s, &QObject::destroyed, this, [this, s] { m_conns.remove(s); });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            reply(s);
        }
    }

    void onData(QTcpSocket *s) {
        const QByteArray bytes = s->readAll();
        received += bytes;
        if (!m_conns.contains(s))
            return;
        Conn &c = m_conns[s];
        c.in += bytes;
        while (m_conns.contains(s)) {
            int &step = c.step;
            QByteArray &m_in = c.in;
            // After the 354 to DATA the message comes, up to the line with the dot.
            const bool inMessage = step == 4;
            const QByteArray end = inMessage ? QByteArray("\r\n.\r\n") : QByteArray("\r\n");
            const qsizetype at = m_in.indexOf(end);
            if (at < 0) {
                if (m_fault == Fault::ResetInData && inMessage && m_in.size() > 1000)
                    reset(s);
                if (m_fault == Fault::AnswersEarly && inMessage && m_in.size() > 1000) {
                    send(s, normalReply(5));
                    stopReading(s);
                }
                return;
            }
            const QByteArray line = m_in.left(at);
            m_in.remove(0, at + end.size());
            // QUIT, whenever it comes (after an error reply, say): 221 and hang up, as a
            // real server does.
            if (!inMessage && line.compare("QUIT", Qt::CaseInsensitive) == 0) {
                step = 6;
                if (s == m_client)
                    this->step = step;
                if (answersQuit) {
                    send(s, m_fault == Fault::BareLf ? QByteArray("221 bye\n") : normalReply(6));
                    s->disconnectFromHost();
                }
                return;
            }
            ++step;
            if (s == m_client)
                this->step = step;
            reply(s, step);
            if (s->state() != QAbstractSocket::ConnectedState)
                return;
        }
    }

    void reply(QTcpSocket *s, int step = 0) {
        if (beforeReplying)
            beforeReplying(step);
        if (step == m_faultStep) {
            switch (m_fault) {
            case Fault::ReplyCode:
                send(s, m_code);
                // 421: the server is going away (RFC 5321, 3.8).
                if (m_code.startsWith("421"))
                    s->disconnectFromHost();
                return;
            case Fault::Close:
                s->disconnectFromHost();
                return;
            case Fault::Silent:
                return;
            case Fault::InvalidBytes:
                send(s, "554 \xff\xfe\x80 bad\r\n");
                return;
            default:
                break;
            }
        }
        if (step == 0 && m_fault == Fault::HugeLine) {
            send(s, QByteArray(1024 * 1024, 'x'));
            return;
        }
        if (step == 0 && m_fault == Fault::SshGreeting) {
            send(s, "SSH-2.0-OpenSSH_9.2\r\n");
            return;
        }
        if (step == 0 && m_fault == Fault::GreetingInPieces) {
            sendLater(s, {"220-scripted ESMTP\r\n", "220-no UCE\r\n", "220 go ahead\r\n"});
            return;
        }
        if (step == 5 && m_fault == Fault::ResetInData) {
            reset(s);
            return;
        }
        if (step == 4 && m_fault == Fault::AnswersAhead) {
            send(s, normalReply(4) + normalReply(5));
            return;
        }
        if (step == 4 && m_fault == Fault::StopsReading) {
            send(s, normalReply(4));
            stopReading(s);
            return;
        }
        if (step == 4 && m_fault == Fault::ReadsSlowly)
            readSlowly(s);
        QByteArray r = normalReply(step);
        if (m_fault == Fault::BareLf)
            r.replace("\r\n", "\n");
        if (step == 5)
            ++messagesAccepted;
        if (m_fault == Fault::OneBytePieces) {
            QList<QByteArray> pieces;
            for (char c : r)
                pieces.append(QByteArray(1, c));
            sendLater(s, pieces);
        } else {
            send(s, r);
        }
        if (step == 6)
            s->disconnectFromHost();
    }

    void send(QTcpSocket *s, const QByteArray &bytes) {
        s->write(bytes);
        s->flush();
    }

    // One piece a millisecond or so, each in its own delivery.
    void sendLater(QTcpSocket *s, QList<QByteArray> pieces) {
        QPointer<QTcpSocket> guard(s);
        auto *timer = new QTimer(this);
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, this, [this, guard, timer, pieces]() mutable {
            if (!guard || pieces.isEmpty()) {
                timer->deleteLater();
                timer->stop();
                return;
            }
            send(guard, pieces.takeFirst());
        });
        timer->start();
    }

    // Reads nothing more: what the client sends stays in the kernel, whose buffers fill, and
    // then the client's socket takes no more.
    void stopReading(QTcpSocket *s) {
        QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        s->setReadBufferSize(1);
        m_conns.remove(s);
    }

    // From now on reads a part at a time, on a timer: the client's socket takes what it
    // sends in many parts, each once the server has made room for it.
    void readSlowly(QTcpSocket *s) {
        QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        s->setReadBufferSize(64 * 1024);
        auto *timer = new QTimer(s);
        QObject::connect(timer, &QTimer::timeout, this, [this, s] { onData(s); });
        timer->start(2);
        // What is left when the client hangs up (its QUIT) is read before the socket goes.
        QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] { onData(s); });
    }

    // Ends the connection with RST instead of FIN.
    void reset(QTcpSocket *s) {
        struct linger l = {1, 0};
        ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
        s->abort();
    }

    QHash<QTcpSocket *, Conn> m_conns; // outlives the server and the sockets it owns
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client; // the latest connection
    Fault m_fault = Fault::None;
    int m_faultStep = -1;
    QByteArray m_code;
};

} // namespace vostrel::fake
