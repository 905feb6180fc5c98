#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

#include "platform/qt_address.h"
#include "platform/qt_services.h"
#include "platform/qt_socket.h"

using namespace vostrel;

namespace {

// A server on loopback that takes one connection and keeps its end of it.
struct LoopbackServer {
    QTcpServer tcp;
    QTcpSocket *peer = nullptr; // owned by tcp

    bool listen() {
        QObject::connect(&tcp, &QTcpServer::newConnection, &tcp,
                         [this] { peer = tcp.nextPendingConnection(); });
        return tcp.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return tcp.serverPort(); }
};

// The server's end of a connection, read without Qt's event loop for up to ten seconds:
// what arrives, and how it ends (an errno, -1 for an orderly end, 0 for none yet).
int readToTheEnd(QTcpSocket *peer, QByteArray &got) {
    const int fd = int(peer->socketDescriptor());
    QByteArray buffer(1 << 16, '\0');
    int end = 0;
    for (QDeadlineTimer deadline(10000); end == 0 && !deadline.hasExpired();) {
        pollfd p = {fd, POLLIN, 0};
        ::poll(&p, 1, 100);
        const ssize_t n = ::recv(fd, buffer.data(), size_t(buffer.size()), MSG_DONTWAIT);
        if (n > 0)
            got.append(buffer.constData(), n);
        else if (n == 0)
            end = -1;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            end = errno;
    }
    return end;
}

} // namespace

// The events of the Qt socket, against a real server on loopback.
class TstQtSocket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void events_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("greets") << "greet" << QStringList{"connect", "data 220 hi\r\n"};
        QTest::newRow("hangs up: Close, not Error") << "close" << QStringList{"connect", "close"};
        QTest::newRow("greets and hangs up")
            << "greet+close" << QStringList{"connect", "data 220 hi\r\n", "close"};
        QTest::newRow("resets: Close") << "reset" << QStringList{"connect", "close"};
        QTest::newRow("refused: Error") << "refuse" << QStringList{"error"};
    }
    void events() {
        QFETCH(QString, server);
        QFETCH(QStringList, events);

        QTcpServer tcp;
        QVERIFY(tcp.listen(QHostAddress::LocalHost));
        const quint16 port = tcp.serverPort();
        if (server == "refuse")
            tcp.close();
        QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [&] {
            QTcpSocket *s = tcp.nextPendingConnection();
            if (server.startsWith("greet")) {
                s->write("220 hi\r\n");
                s->flush();
            }
            if (server.endsWith("close"))
                s->disconnectFromHost();
            if (server == "reset") {
                // Once the client has spoken: SO_LINGER with a zero time, so the kernel
                // answers with RST instead of FIN.
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    struct linger l = {1, 0};
                    ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
                    s->abort();
                });
            }
        });

        QtSocket socket;

        QStringList got;
        SocketEvents handlers;
        handlers.connected = [&] {
            got.append("connect");
            socket.send("HELO x\r\n");
        };
        handlers.dataArrived = [&](const QByteArray &b) {
            got.append("data " + QString::fromUtf8(b));
        };
        handlers.closed = [&] { got.append("close"); };
        handlers.failed = [&] { got.append("error"); };
        socket.setEvents(std::move(handlers));
        socket.connectTo("127.0.0.1", port);
        QTRY_COMPARE_WITH_TIMEOUT(got, events, 10000);
        QTest::qWait(50);
        QCOMPARE(got, events); // nothing more, in particular no Error after Close
    }

    void noEventsAfterClose() {
        LoopbackServer server;
        QVERIFY(server.listen());
        QtSocket socket;

        QStringList got;
        SocketEvents handlers;
        handlers.connected = [&] { got.append("connect"); };
        handlers.dataArrived = [&](const QByteArray &) { got.append("data"); };
        handlers.closed = [&] { got.append("close"); };
        handlers.failed = [&] { got.append("error"); };
        socket.setEvents(std::move(handlers));
        socket.connectTo("127.0.0.1", server.port());
        QTRY_VERIFY(server.peer && got == QStringList{"connect"});
        QTcpSocket *peer = server.peer;
        socket.send("QUIT\r\n");
        socket.close();
        // What was sent before close() still reaches the server.
        QTRY_VERIFY(peer->bytesAvailable() >= 6);
        QCOMPARE(peer->readAll(), QByteArray("QUIT\r\n"));
        peer->write("221 bye\r\n");
        peer->disconnectFromHost();
        QTest::qWait(100);
        QCOMPARE(got, QStringList{"connect"});
    }

    void anOldConnectionsBytesNeverReachTheNext() {
        // The old server's bytes have come in and their event is on its way when the
        // connection is closed and a new one asked for, before the event loop runs again:
        // the new session must never see them.
        QTcpServer oldServer;
        QTcpServer newServer;
        QVERIFY(oldServer.listen(QHostAddress::LocalHost));
        QVERIFY(newServer.listen(QHostAddress::LocalHost));
        const auto greetWith = [](QTcpServer &tcp, const QByteArray &greeting) {
            QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [&tcp, greeting] {
                QTcpSocket *s = tcp.nextPendingConnection();
                s->write(greeting);
                s->flush();
            });
        };
        greetWith(oldServer, "554 old server\r\n");
        greetWith(newServer, "220 new server\r\n");

        QtSocket socket;
        QStringList got;
        SocketEvents handlers;
        handlers.connected = [&] { got.append("connect"); };
        handlers.dataArrived = [&](const QByteArray &b) { got.append(QString::fromUtf8(b)); };
        handlers.closed = [&] { got.append("close"); };
        handlers.failed = [&] { got.append("error"); };
        socket.setEvents(std::move(handlers));
        socket.connectTo("127.0.0.1", oldServer.serverPort());
        QTcpSocket *old = socket.findChildren<QTcpSocket *>().constLast();
        bool switched = false;
        // Connected after the socket's own slot: by now that slot has posted the event.
        QObject::connect(old, &QTcpSocket::readyRead, &socket, [&] {
            switched = true;
            socket.close();
            socket.connectTo("127.0.0.1", newServer.serverPort());
        });
        QTRY_VERIFY_WITH_TIMEOUT(got.contains("220 new server\r\n"), 10000);
        QVERIFY(switched);
        QTest::qWait(50);
        QVERIFY2(!got.contains("554 old server\r\n"), qPrintable(got.join('|')));
        QCOMPARE(got.constLast(), QString("220 new server\r\n"));
    }

    void noHandlerRunsInsideASocketSignal() {
        // Each event reaches the logic once the QTcpSocket signal that raised it has
        // returned: a handler may then open a box, close the socket or connect anew.
        QTcpServer tcp;
        QVERIFY(tcp.listen(QHostAddress::LocalHost));
        QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [&] {
            QTcpSocket *s = tcp.nextPendingConnection();
            s->write("220 hi\r\n");
            s->flush();
            QTimer::singleShot(50, s, [s] { s->disconnectFromHost(); });
        });
        QtSocket socket;
        // Signal emissions that are over: the test's slots come after the socket's own.
        int connectedDone = 0;
        int readyReadDone = 0;
        int disconnectedDone = 0;
        QStringList inside;
        QStringList handled;
        SocketEvents handlers;
        handlers.connected = [&] {
            handled.append("connect");
            if (connectedDone < 1)
                inside.append("connect");
        };
        handlers.dataArrived = [&](const QByteArray &) {
            handled.append("data");
            if (readyReadDone < handled.count("data"))
                inside.append("data");
        };
        handlers.closed = [&] {
            handled.append("close");
            if (disconnectedDone < 1)
                inside.append("close");
        };
        socket.setEvents(std::move(handlers));
        socket.connectTo("127.0.0.1", tcp.serverPort());
        QTcpSocket *s = socket.findChildren<QTcpSocket *>().constLast();
        QObject::connect(s, &QTcpSocket::connected, &socket, [&] { ++connectedDone; });
        QObject::connect(s, &QTcpSocket::readyRead, &socket, [&] { ++readyReadDone; });
        QObject::connect(s, &QTcpSocket::disconnected, &socket, [&] { ++disconnectedDone; });
        QTRY_VERIFY_WITH_TIMEOUT(handled.contains("close"), 10000);
        QCOMPARE(handled, (QStringList{"connect", "data", "close"}));
        QVERIFY2(inside.isEmpty(), qPrintable(inside.join(' ')));
    }

    void localAddressOnceConnected_data() {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("connectTo");
        QTest::addColumn<QString>("local");
        QTest::newRow("IPv4") << "127.0.0.1"
                              << "127.0.0.1"
                              << "127.0.0.1";
        QTest::newRow("IPv6") << "::1"
                              << "::1"
                              << "::1";
        // An IPv4 address in IPv6 form is the IPv4 address: HELO says [127.0.0.1].
        QTest::newRow("IPv4 in IPv6 form") << "any"
                                           << "::ffff:127.0.0.1"
                                           << "127.0.0.1";
    }
    void localAddressOnceConnected() {
        // What HELO names when the machine has no domain name: this end's address.
        QFETCH(QString, listen);
        QFETCH(QString, connectTo);
        QFETCH(QString, local);
        QTcpServer tcp;
        // "any": both families on one socket, so an IPv4 peer comes in IPv6 form.
        if (!tcp.listen(listen == "any" ? QHostAddress(QHostAddress::Any) : QHostAddress(listen)))
            QSKIP("no such address to listen on here (no IPv6)");
        QtSocket socket;
        QString whenConnected = "<not connected>";
        SocketEvents handlers;
        handlers.connected = [&] { whenConnected = socket.localAddress(); };
        socket.setEvents(std::move(handlers));
        QCOMPARE(socket.localAddress(), QString());
        socket.connectTo(connectTo, tcp.serverPort());
        QTRY_COMPARE_WITH_TIMEOUT(whenConnected, local, 10000);
        socket.close();
        QCOMPARE(socket.localAddress(), QString());
    }

    void machineNameLookedUpWithoutWaiting() {
        // The resolver answers later, on this thread, never from inside the call: a resolver
        // that does not answer holds up nothing. "localhost" is in /etc/hosts: no network.
        QtLocalHost host;
        bool answered = false;
        QStringList addresses;
        host.lookUp("localhost", [&](const QStringList &a) {
            answered = true;
            addresses = a;
        });
        QVERIFY(!answered);
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QVERIFY2(addresses.contains("127.0.0.1") || addresses.contains("::1"),
                 qPrintable(addresses.join(' ')));
    }

    // A host name with a NUL or another control character names no host: the resolver,
    // which reads a C string, would connect to what stands before it.
    void hostWithAControlCharacter_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("NUL and more") << QString(QChar(0)) + ".evil.example";
        QTest::newRow("NUL at the end") << QString(QChar(0));
        QTest::newRow("an escape") << QString("\x1b");
    }
    void hostWithAControlCharacter() {
        QFETCH(QString, suffix);
        LoopbackServer server;
        QVERIFY(server.listen());
        QtSocket socket;
        QStringList got;
        SocketEvents handlers;
        handlers.connected = [&] { got.append("connect"); };
        handlers.failed = [&] { got.append("error"); };
        socket.setEvents(std::move(handlers));
        socket.connectTo("127.0.0.1" + suffix, server.port());
        QTRY_COMPARE_WITH_TIMEOUT(got, QStringList{"error"}, 10000);
        QTest::qWait(50);
        QVERIFY(!server.peer);
        QCOMPARE(got, QStringList{"error"});
    }

    // What was sent is told as written once the kernel has it, in parts that add up; a
    // server's bytes read before the last part was written come before its event.
    void writtenAsTheKernelTakesIt() {
        LoopbackServer server;
        QVERIFY(server.listen());
        QtSocket socket;
        QStringList order;
        qint64 written = 0;
        bool connected = false;
        SocketEvents handlers;
        handlers.connected = [&] { connected = true; };
        handlers.written = [&](qint64 n) {
            written += n;
            order.append("written");
        };
        handlers.dataArrived = [&](const QByteArray &) { order.append("data"); };
        socket.setEvents(std::move(handlers));
        socket.connectTo("127.0.0.1", server.port());
        QTRY_VERIFY(server.peer && connected);
        // More than the kernel's buffers hold while the server reads nothing.
        server.peer->setReadBufferSize(1);
        const QByteArray big(16 * 1024 * 1024, 'm');
        socket.send(big);
        QTest::qWait(200);
        QVERIFY2(written > 0 && written < big.size(), qPrintable(QString::number(written)));
        // The server answers before it has read it all, then reads all.
        server.peer->write("250 early\r\n");
        server.peer->flush();
        QTRY_VERIFY_WITH_TIMEOUT(order.contains("data"), 10000);
        qint64 read = 0;
        QObject::connect(server.peer, &QTcpSocket::readyRead, server.peer,
                         [&] { read += server.peer->readAll().size(); });
        server.peer->setReadBufferSize(0);
        read += server.peer->readAll().size();
        QTRY_COMPARE_WITH_TIMEOUT(written, big.size(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(read, big.size(), 20000);
        QCOMPARE(order.last(), QString("written"));
        QVERIFY(order.indexOf("data") < order.lastIndexOf("written"));
    }

    // abort(): what has not gone is dropped, and the server sees the connection reset, not
    // ended as usual after whatever the kernel still held.
    void abortDropsWhatIsLeft() {
        LoopbackServer server;
        QVERIFY(server.listen());
        QtSocket socket;
        bool connected = false;
        SocketEvents handlers;
        handlers.connected = [&] { connected = true; };
        socket.setEvents(std::move(handlers));
        socket.connectTo("127.0.0.1", server.port());
        QTRY_VERIFY(server.peer && connected);
        QTcpSocket *peer = server.peer;
        peer->setReadBufferSize(1); // the server reads nothing for now
        const QByteArray message = QByteArray(16 * 1024 * 1024, 'm') + "\r\n.\r\n";
        socket.send(message);
        QTest::qWait(100);
        socket.abort();
        QByteArray got;
        QCOMPARE(readToTheEnd(peer, got), ECONNRESET);
        QVERIFY(got.size() < message.size());
        QVERIFY(!got.endsWith("\r\n.\r\n"));
    }

    // close() lets what was sent go out, but not for ever: to a server that has stopped
    // reading, the connection ends once its linger time has run out, with what the kernel
    // still held and not the rest.
    void closeGivesUpAfterItsLingerTime() {
        LoopbackServer server;
        QVERIFY(server.listen());
        QtSocket socket(200);
        bool connected = false;
        SocketEvents handlers;
        handlers.connected = [&] { connected = true; };
        socket.setEvents(std::move(handlers));
        socket.connectTo("127.0.0.1", server.port());
        QTRY_VERIFY(server.peer && connected);
        QTcpSocket *peer = server.peer;
        peer->setReadBufferSize(1);
        const QByteArray message(16 * 1024 * 1024, 'm');
        socket.send(message);
        socket.close();
        // The server reads nothing past the linger time, with the event loop running.
        QTest::qWait(600);
        QByteArray got;
        QVERIFY(readToTheEnd(peer, got) != 0);
        QVERIFY(got.size() < message.size());
    }

    void addressTextWithoutScope_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("text");
        QTest::newRow("IPv4") << "192.0.2.5"
                              << "192.0.2.5";
        QTest::newRow("IPv4 in IPv6 form") << "::ffff:192.0.2.5"
                                           << "192.0.2.5";
        QTest::newRow("link-local with its scope") << "fe80::1%eth0"
                                                   << "fe80::1";
        QTest::newRow("IPv6") << "2001:db8::5"
                              << "2001:db8::5";
    }
    void addressTextWithoutScope() {
        // HELO says [IPv6:fe80::1], never with the interface behind it.
        QFETCH(QString, address);
        QFETCH(QString, text);
        QCOMPARE(addressText(QHostAddress(address)), text);
    }

    void sentBytesReachTheServerBeforeTheEventLoopRunsAgain() {
        // The window may repaint before its event loop comes round to the socket again:
        // what send() was given is with the kernel when it returns.
        LoopbackServer server;
        QVERIFY(server.listen());
        QtSocket socket;
        bool connected = false;
        SocketEvents handlers;
        handlers.connected = [&] { connected = true; };
        socket.setEvents(std::move(handlers));
        socket.connectTo("127.0.0.1", server.port());
        QTRY_VERIFY(server.peer && connected);

        const QByteArray command = "MAIL FROM:<me@example.com>\r\n";
        socket.send(command);
        // Read from the server's end past Qt, without letting the event loop run.
        pollfd end{int(server.peer->socketDescriptor()), POLLIN, 0};
        QCOMPARE(::poll(&end, 1, 5000), 1);
        QByteArray got(command.size(), '\0');
        QCOMPARE(::recv(end.fd, got.data(), size_t(got.size()), MSG_PEEK | MSG_DONTWAIT),
                 ssize_t(command.size()));
        QCOMPARE(got, command);
    }
};

QTEST_GUILESS_MAIN(TstQtSocket)
#include "tst_qt_socket.moc"
