// The real window on a Wayland compositor (run by wayland_check.sh under weston): it opens
// at its design size, survives being maximized (which xdg-shell makes it take) with its form
// in the middle of the room, comes back to its design size, and still saves at close.
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QMessageBox>
#include <QWindow>

#include "app/desktop_identity.h"
#include "fakes/box_presser.h"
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
        auto *form = win.w->findChild<QWidget *>("form");
        QVERIFY(form);
        QCOMPARE(form->geometry(), QRect(QPoint(), design));
        QList<QRect> places;
        const QList<QWidget *> controls = form->findChildren<QWidget *>();
        for (QWidget *c : controls)
            places.append(c->geometry());

        // The compositor configures the window to the state and the size it gives; the
        // window takes that size, or the compositor ends the connection and the program.
        win.w->setWindowState(Qt::WindowStates(state));
        QTRY_VERIFY_WITH_TIMEOUT(win.w->width() > design.width(), 5000);
        QVERIFY(win.w->height() > design.height());
        QTest::qWait(300);
        // The form stands in the middle of the room, its controls where they stood on it.
        QCOMPARE(form->size(), design);
        QVERIFY(qAbs(form->geometry().center().x() - win.w->rect().center().x()) <= 1);
        QVERIFY(qAbs(form->geometry().center().y() - win.w->rect().center().y()) <= 1);
        for (qsizetype i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), places[i]);

        win.w->setWindowState(Qt::WindowNoState);
        QTRY_COMPARE_WITH_TIMEOUT(win.w->size(), design, 5000);
        QTest::qWait(300);
        QCOMPARE(win.w->size(), design);
        QCOMPARE(form->geometry(), QRect(QPoint(), design));

        win.w->close();
        QVERIFY(win.ini().contains("typed before the maximize"));
    }

    void aBoxMaximizedSurvives() {
        // Qt's own title bar offers maximize on a box too, and the box has a fixed size: a
        // maximized window must take the size it is given, or the compositor ends the
        // connection. The box survives and goes back to its own size.
        WindowRig win({.realBoxes = true});
        win.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.w.get()));
        BoxPresser presser(60000);
        QSize before;
        bool normalAgain = false;
        presser.onOpen = [&](QMessageBox *box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            before = box->size();
            box->windowHandle()->setWindowStates(Qt::WindowMaximized);
            QTest::qWait(500);
            normalAgain = QTest::qWaitFor(
                [&] {
                    return box->windowHandle()->windowStates() == Qt::WindowNoState &&
                           box->size() == before;
                },
                5000);
            box->accept();
        };
        QTest::mouseClick(win.get(Ctl::cmdVer), Qt::LeftButton);
        QCOMPARE(presser.titles(), QStringList{"バージョン情報"});
        QVERIFY(normalAgain);
        QVERIFY(win.w->isVisible()); // still connected: the program lives on
    }
};

QTEST_MAIN(TstWaylandWindow)
#include "tst_wayland_window.moc"
