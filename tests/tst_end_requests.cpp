// The real program, on an X server of its own, typed into with xdotool and ended from
// outside as a desktop ends it: by a signal, or by a session manager that ends the session
// (xsmp_end_session, a small XSMP manager of the tests), also while a box is open. What was
// typed must be in vostrel.ini, and the program must have ended of itself.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

#include "fakes/tmpfs_mount.h"

namespace {

// A child that goes with this test, also when the test dies.
void dieWithParent(QProcess &p) {
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace

class TstEndRequests : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        for (const char *tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QFAIL(qPrintable(
                    QStringLiteral("%1 is not installed (Debian's xvfb and xdotool)").arg(tool)));
        dieWithParent(m_xvfb);
        // -displayfd 1: the server says on its output which display it took. -noreset: else
        // it starts afresh each time its last client leaves (an xdotool run, a program
        // ended), and drops whoever connects meanwhile, the next program too.
        m_xvfb.start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                              "800x600x24"});
        QVERIFY(m_xvfb.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine(), 20000);
        m_display = ":" + QString::fromLatin1(m_xvfb.readLine().trimmed());
        QVERIFY(m_runtime.isValid());
    }
    void cleanupTestCase() {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }

    void typedTextIsSaved_data() {
        QTest::addColumn<QString>("ending"); // a signal's name, or "session manager"
        QTest::addColumn<bool>("boxOpen");
        QTest::newRow("SIGTERM, as systemd and a logout send") << "SIGTERM" << false;
        QTest::newRow("SIGHUP, the terminal closed") << "SIGHUP" << false;
        QTest::newRow("SIGINT, Ctrl+C") << "SIGINT" << false;
        QTest::newRow("SIGTERM while the close question is open") << "SIGTERM" << true;
        QTest::newRow("SIGHUP while the close question is open") << "SIGHUP" << true;
        QTest::newRow("the session manager ends the session") << "session manager" << false;
        QTest::newRow("the session ends while the close question is open")
            << "session manager" << true;
    }
    void typedTextIsSaved() {
        QFETCH(QString, ending);
        QFETCH(bool, boxOpen);
        const bool bySessionManager = ending == "session manager";
        if (bySessionManager && QByteArray(VOSTREL_XSMP_TOOL).isEmpty())
            QFAIL("xsmp_end_session was not built: Debian's libsm-dev and libice-dev are missing");
        QTemporaryDir dir;
        // The program keeps its settings beside itself: a copy in a directory of its own.
        const QString program = dir.filePath("vostrel");
        QVERIFY(QFile::copy(VOSTREL_PROGRAM, program));
        QProcess vostrel; // or the session manager that starts it
        dieWithParent(vostrel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        env.insert("QT_QPA_PLATFORM", "xcb"); // Qt speaks to a session manager on X11 only
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.remove("WAYLAND_DISPLAY");
        env.remove("SESSION_MANAGER");
        vostrel.setProcessEnvironment(env);
        if (bySessionManager)
            vostrel.start(VOSTREL_XSMP_TOOL, {"--", program});
        else
            vostrel.start(program, {});
        QVERIFY(vostrel.waitForStarted(10000));

        QString window;
        QTRY_VERIFY2_WITH_TIMEOUT(!(window = windowNamed("Vostrel")).isEmpty(),
                                  seen(vostrel).constData(), 20000);
        xdotool({"windowfocus", "--sync", window});
        // The focus starts in the SMTP server's field; two tabs on is the sender's.
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "typed.example"});
        xdotool({"key", "Tab", "Tab", "ctrl+a"});
        xdotool({"type", "me@typed.example"});
        // The close question: once it stands, the keys before it have been handled.
        xdotool({"key", "alt+c"});
        QString box;
        QTRY_VERIFY2_WITH_TIMEOUT(!(box = windowNamed("終了確認")).isEmpty(),
                                  seen(vostrel).constData(), 20000);
        if (!boxOpen) {
            // No: the window stays. (Without a window manager, the box has the keyboard
            // only once it is given it.)
            xdotool({"windowfocus", "--sync", box});
            xdotool({"key", "Escape"});
            QTRY_VERIFY_WITH_TIMEOUT(windowNamed("終了確認").isEmpty(), 20000);
        }
        QCOMPARE(vostrel.state(), QProcess::Running);

        if (bySessionManager) {
            // It saves, then exits when told to die, and says so.
            vostrel.write("end\n");
            QVERIFY2(vostrel.waitForFinished(30000), "the session did not end");
            const QByteArray said = vostrel.readAllStandardOutput();
            QVERIFY2(vostrel.exitCode() == 0, said + vostrel.readAllStandardError());
        } else {
            const int signal = ending == "SIGTERM" ? SIGTERM : ending == "SIGHUP" ? SIGHUP : SIGINT;
            ::kill(pid_t(vostrel.processId()), signal);
            QVERIFY2(vostrel.waitForFinished(15000), "the program did not end");
            QCOMPARE(vostrel.exitStatus(), QProcess::NormalExit);
            QCOMPARE(vostrel.exitCode(), 0);
        }
        QFile ini(dir.filePath("vostrel.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = ini.readAll().split('\n');
        QVERIFY(lines.size() >= 8);
        QCOMPARE(lines[0], QByteArray("typed.example\r"));
        QCOMPARE(lines[2], QByteArray("me@typed.example\r"));
    }

    // On a read-only file system the save at the end fails, and its box, 「設定ファイルを保存
    // できませんでした。」, would wait for an answer. An end request is its OK: the program ends
    // at once, whether the request came while the box was open (a logout after the user
    // closed the window) or is what closed the window (a logout that finds a full disk).
    void endRequestAnswersTheFailedSave_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("boxOpenFirst");
        QTest::newRow("SIGTERM while the box is open") << "SIGTERM" << true;
        QTest::newRow("SIGHUP while the box is open") << "SIGHUP" << true;
        QTest::newRow("SIGTERM closes the window: the box waits for nothing") << "SIGTERM" << false;
    }
    void endRequestAnswersTheFailedSave() {
        QFETCH(QString, ending);
        QFETCH(bool, boxOpenFirst);
        QTemporaryDir dir;
        const QString program = dir.filePath("vostrel");
        const QString ini = dir.filePath("vostrel.ini");
        const QByteArray old = "old.example\r\n5\r\na@b\r\nc@d\r\n\r\n\r\n 0 \r\n\r\n";
        // Root writes anywhere: for root the program's directory is a tmpfs mounted
        // read-only, for a user one he may not write.
        std::unique_ptr<vostrel::fake::TmpfsMount> mount;
        if (geteuid() == 0) {
            mount = std::make_unique<vostrel::fake::TmpfsMount>(dir.path(), "256m");
            QVERIFY2(mount->ok(), "could not mount a tmpfs (mount -t tmpfs)");
        }
        QVERIFY(QFile::copy(VOSTREL_PROGRAM, program));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        if (mount) {
            QVERIFY(mount->makeReadOnly());
        } else {
            QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner));
            QVERIFY(
                QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        {
            QProcess vostrel;
            dieWithParent(vostrel);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", m_display);
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("XDG_RUNTIME_DIR", m_runtime.path());
            env.remove("WAYLAND_DISPLAY");
            env.remove("SESSION_MANAGER");
            vostrel.setProcessEnvironment(env);
            vostrel.start(program, {});
            QVERIFY(vostrel.waitForStarted(10000));
            QString window;
            QTRY_VERIFY2_WITH_TIMEOUT(!(window = windowNamed("Vostrel")).isEmpty(),
                                      seen(vostrel).constData(), 20000);
            // The window stands once the end requests are heard.
            if (boxOpenFirst) {
                xdotool({"windowfocus", "--sync", window});
                // 閉じる(&C), Yes: the save fails and says so.
                xdotool({"key", "alt+c"});
                QString question;
                QTRY_VERIFY2_WITH_TIMEOUT(!(question = windowNamed("終了確認")).isEmpty(),
                                          seen(vostrel).constData(), 20000);
                xdotool({"windowfocus", "--sync", question});
                xdotool({"key", "Return"});
                QTRY_VERIFY2_WITH_TIMEOUT(!windowNamed("エラー").isEmpty(),
                                          seen(vostrel).constData(), 20000);
                QCOMPARE(vostrel.state(), QProcess::Running);
            }
            ::kill(pid_t(vostrel.processId()), ending == "SIGTERM" ? SIGTERM : SIGHUP);
            QVERIFY2(vostrel.waitForFinished(15000), "the program waited on its box");
            QCOMPARE(vostrel.exitStatus(), QProcess::NormalExit);
            QCOMPARE(vostrel.exitCode(), 0);
        }
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        if (!mount)
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        mount.reset();
        QVERIFY(!vostrel::fake::TmpfsMount::isMountPoint(dir.path()));
    }

private:
    // The visible window with this title (the display is the test's own); empty when there
    // is none. The titles are compared here: xdotool's --name does not match Japanese.
    QString windowNamed(const QString &title) {
        const QStringList ids =
            xdotool({"search", "--onlyvisible", "--name", "."}).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &id : ids)
            if (xdotool({"getwindowname", id}).trimmed() == title)
                return id;
        return {};
    }

    // What stood on the display, for a failure's message: each visible window's title, and
    // whether the program still runs, with what it said.
    QByteArray seen(QProcess &program) {
        QStringList titles;
        const QStringList ids =
            xdotool({"search", "--onlyvisible", "--name", "."}).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &id : ids)
            titles.append(xdotool({"getwindowname", id}).trimmed());
        const bool running = program.state() == QProcess::Running;
        return ("windows: [" + titles.join(u", ") + "]; the program " +
                (running ? QStringLiteral("runs") : QStringLiteral("has ended")))
                   .toUtf8() +
               ": " + program.readAllStandardError();
    }

    // Runs xdotool on the test's display; its output.
    QString xdotool(const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QProcess m_xvfb;
    QString m_display;
    QTemporaryDir m_runtime;
};

QTEST_GUILESS_MAIN(TstEndRequests)
#include "tst_end_requests.moc"
