/*
 * Checks when the program believes it can open a window. The table-driven test calls
 * displayAvailable inside this process, rewriting three environment variables and building an
 * argument vector for each row, then puts the environment back. The other test starts the built
 * program with those variables removed and checks its exit code and the hint on standard error.
 */
#include <QProcess>
#include <QTest>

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
};

QTEST_APPLESS_MAIN(TstDisplayCheck)
#include "tst_display_check.moc"
