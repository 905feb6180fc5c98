// The real window on a Wayland compositor (run by wayland_check.sh under weston): it opens
// at its design size, survives being maximized (which xdg-shell makes it take), comes back
// to its design size, and still saves at close.
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/desktop_identity.h"
#include "fakes/window_rig.h"

using namespace vostrel;
using namespace vostrel::fake;

class TstWaylandWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName().startsWith("wayland"),
                 "not on a Wayland compositor: run through wayland_check.sh");
        setDesktopIdentity();
    }

    void maximizedAndBack_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("maximized") << int(Qt::WindowMaximized);
        QTest::newRow("full screen") << int(Qt::WindowFullScreen);
    }
    void maximizedAndBack() {
        QFETCH(int, state);
        const QSize design(4680 / 15, 7395 / 15);
        WindowRig win;
        win.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.w.get()));
        QCOMPARE(win.w->windowTitle(), QString("Vostrel"));
        QCOMPARE(win.w->size(), design);
        win.controls().setText(Ctl::txtSubject, "typed before the maximize");
        QList<QRect> places;
        const QList<QWidget *> controls = win.w->findChildren<QWidget *>();
        for (QWidget *c : controls)
            places.append(c->geometry());

        // The compositor configures the window to the state and the size it gives; the
        // window takes that size, or the compositor ends the connection and the program.
        win.w->setWindowState(Qt::WindowStates(state));
        QTRY_VERIFY_WITH_TIMEOUT(win.w->width() > design.width(), 5000);
        QVERIFY(win.w->height() > design.height());
        QTest::qWait(300);
        for (qsizetype i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), places[i]);

        win.w->setWindowState(Qt::WindowNoState);
        QTRY_COMPARE_WITH_TIMEOUT(win.w->size(), design, 5000);
        QTest::qWait(300);
        QCOMPARE(win.w->size(), design);

        win.w->close();
        QVERIFY(win.ini().contains("typed before the maximize"));
    }
};

QTEST_MAIN(TstWaylandWindow)
#include "tst_wayland_window.moc"
