#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/display_check.h"

using namespace vostrel;

class TstDisplayCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void available_data() {
        QTest::addColumn<QByteArray>("display");  // DISPLAY, empty: unset
        QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM, empty: unset
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("available");
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QStringList{} << false;
        QTest::newRow("DISPLAY") << QByteArray(":0") << QByteArray() << QStringList{} << true;
        QTest::newRow("QT_QPA_PLATFORM")
            << QByteArray() << QByteArray("offscreen") << QStringList{} << true;
        QTest::newRow("-platform offscreen")
            << QByteArray() << QByteArray() << QStringList{"-platform", "offscreen"} << true;
        QTest::newRow("--platform offscreen")
            << QByteArray() << QByteArray() << QStringList{"--platform", "offscreen"} << true;
        // The option is the last argument, so no platform name follows it and it must not count as
        // one.
        QTest::newRow("-platform without a name")
            << QByteArray() << QByteArray() << QStringList{"-platform"} << false;
        QTest::newRow("another option")
            << QByteArray() << QByteArray() << QStringList{"-style", "fusion"} << false;
    }
    void available() {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, platform);
        QFETCH(QStringList, args);
        QFETCH(bool, available);
        // qgetenv gives an empty array for an unset variable, which the lambda below turns back
        // into unset when restoring.
        const QByteArray keep[] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                                   qgetenv("QT_QPA_PLATFORM")};
        auto set = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("DISPLAY", display);
        set("WAYLAND_DISPLAY", {});
        set("QT_QPA_PLATFORM", platform);
        // Owns the characters that argv points to, so it is filled completely before any pointer
        // is taken and outlives the call.
        QList<QByteArray> bytes{"vostrel"};
        for (const QString &a : args)
            bytes.append(a.toUtf8());
        QList<const char *> argv;
        for (const QByteArray &b : bytes)
            argv.append(b.constData());
        // Kept until the environment is restored: a failing QCOMPARE returns at once and would
        // leave this row's values to later tests.
        const bool got = displayAvailable(int(argv.size()), argv.constData());
        set("DISPLAY", keep[0]);
        set("WAYLAND_DISPLAY", keep[1]);
        set("QT_QPA_PLATFORM", keep[2]);
        QCOMPARE(got, available);
    }

    void hintNamesTheProgramAsStarted() {
        // The real program, started without a display.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child would otherwise inherit the test run's own display or platform, such as
        // offscreen, and start normally.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(VOSTREL_PROGRAM, {});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        const QByteArray said = p.readAllStandardError();
        QVERIFY2(said.endsWith("xvfb-run -a " VOSTREL_PROGRAM "\n"), said.constData());
    }

    void aDisplayThatIsGoneSaysSoInOneLine_data() {
        QTest::addColumn<bool>("x11");            // DISPLAY names an X server that is gone
        QTest::addColumn<bool>("wayland");        // WAYLAND_DISPLAY names a compositor that is gone
        QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM
        QTest::newRow("X server gone") << true << false << QByteArray();
        QTest::newRow("compositor gone") << false << true << QByteArray();
        QTest::newRow("both gone") << true << true << QByteArray();
        QTest::newRow("X server gone, xcb asked for") << true << false << QByteArray("xcb");
        QTest::newRow("no compositor, wayland asked for")
            << false << false << QByteArray("wayland");
    }
    void aDisplayThatIsGoneSaysSoInOneLine() {
        QFETCH(bool, x11);
        QFETCH(bool, wayland);
        QFETCH(QByteArray, platform);
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        if (x11) {
            // An X server's TCP port (6000 + its number) where nothing listens any more.
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            const int port = gone.serverPort();
            gone.close();
            QVERIFY(port > 6000);
            env.insert("DISPLAY", QStringLiteral("127.0.0.1:%1").arg(port - 6000));
        }
        if (wayland) {
            // The socket a compositor left behind as it ended: bound, listened on, closed.
            const QByteArray path = QFile::encodeName(runtime.filePath("wayland-gone"));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(path.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
            QVERIFY(::listen(fd, 1) == 0);
            ::close(fd);
            env.insert("WAYLAND_DISPLAY", "wayland-gone");
        }
        if (!platform.isEmpty())
            env.insert("QT_QPA_PLATFORM", QString::fromLatin1(platform));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(VOSTREL_PROGRAM, {});
        QVERIFY(p.waitForFinished(20000));
        const QByteArray said = p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(said.count('\n') == 1 && said.startsWith("vostrel: cannot open the display (") &&
                     said.endsWith("xvfb-run -a " VOSTREL_PROGRAM "\n"),
                 said.constData());
    }
};

QTEST_APPLESS_MAIN(TstDisplayCheck)
#include "tst_display_check.moc"
