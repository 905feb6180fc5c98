// The real window and its real boxes on a desktop of its own (run by desktop_matrix.sh on
// every compositor and X11 window manager it can start): the window keeps its design size
// and survives a maximize and a full screen asked through Qt's own title bar (which offers
// both whatever the sizes), its form in the middle of any room it is given; its boxes take
// the keyboard, survive a maximize, come back from a minimize and show their whole title;
// its close box saves.
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "app/desktop_identity.h"
#include "fakes/box_presser.h"
#include "fakes/window_rig.h"
#include "platform/box_texts.h"

using namespace vostrel;
using namespace vostrel::fake;

namespace {

const QSize design(4680 / 15, 7395 / 15);

bool onWayland() {
    return QGuiApplication::platformName().startsWith("wayland");
}

// Where the compositor draws no title bar, Qt draws its own (weston, mutter).
bool qtDrawsTheTitleBar() {
    return onWayland() && qEnvironmentVariable("DESKTOP_DECORATION") == "client";
}

} // namespace

class TstWindowOnDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == "xcb" || onWayland(),
                 "not on a desktop: run through desktop_matrix.sh");
        setDesktopIdentity();
    }

    void givenRoomAndBack_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("maximized") << int(Qt::WindowMaximized);
        QTest::newRow("full screen") << int(Qt::WindowFullScreen);
    }
    void givenRoomAndBack() {
        // Asked through Qt's own title bar. Under Wayland the compositor configures the
        // window to the state and the size it gives, and the window must take that size,
        // or the compositor ends the connection and the program; an X11 window manager
        // keeps a window of fixed size at its size.
        QFETCH(int, state);
        WindowRig win;
        win.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.w.get()));
        QCOMPARE(win.w->windowTitle(), QString("Vostrel"));
        QCOMPARE(win.w->size(), design);
        win.controls().setText(Ctl::txtSubject, "typed before the room was given");
        auto *form = win.w->findChild<QWidget *>("form");
        QVERIFY(form);
        QCOMPARE(form->geometry(), QRect(QPoint(), design));
        QList<QRect> places;
        const QList<QWidget *> controls = form->findChildren<QWidget *>();
        for (QWidget *c : controls)
            places.append(c->geometry());

        win.w->setWindowState(Qt::WindowStates(state));
        if (onWayland())
            QTRY_VERIFY_WITH_TIMEOUT(win.w->width() > design.width(), 5000);
        QTest::qWait(500);
        QVERIFY(win.w->isVisible()); // still connected: the program lives on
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
        QCOMPARE(win.w->minimumSize(), design);
        QCOMPARE(win.w->maximumSize(), design);
        QCOMPARE(form->geometry(), QRect(QPoint(), design));

        win.w->close();
        QVERIFY(win.ini().contains("typed before the room was given"));
    }

    void theCloseBoxSaves() {
        // Qt's own title bar's close, and a compositor's or window manager's, close the
        // window's QWindow: the fields are saved without a question.
        WindowRig win;
        win.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.w.get()));
        win.controls().setText(Ctl::txtSubject, "saved by the close box");
        win.w->windowHandle()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!win.w->isVisible(), 5000);
        QVERIFY(win.boxes.shown.isEmpty());
        QVERIFY(win.ini().contains("saved by the close box"));
    }

    void aBoxTakesTheKeyboard() {
        // The close question opens over the window, belongs to it, and takes the keyboard:
        // Esc typed then answers it No.
        if (qEnvironmentVariable("DESKTOP_KEYBOARD") == "none")
            QSKIP("no keyboard on this desktop (a headless weston has no seat)");
        WindowRig win({.realBoxes = true});
        QVERIFY(win.showActive());
        BoxPresser presser(10000);
        bool active = false;
        presser.onOpen = [&](QMessageBox *box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QCOMPARE(box->windowHandle()->transientParent(), win.w->windowHandle());
            active = QTest::qWaitFor(
                [&] { return QGuiApplication::focusWindow() == box->windowHandle(); }, 5000);
            if (active)
                QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        };
        QTest::mouseClick(win.get(Ctl::cmdClose), Qt::LeftButton);
        QCOMPARE(presser.titles(), QStringList{"終了確認"});
        QVERIFY2(active, "the box did not take the keyboard");
        QVERIFY(presser.seen.size() == 1 && !presser.boxOpen());
        QVERIFY(win.w->isVisible()); // answered No
        QCOMPARE(win.process.ended, 0);
    }

    void aBoxMaximizedSurvives() {
        // Qt's own title bar offers maximize on a box too, and the box has a fixed size: a
        // maximized window must take the size it is given, or the compositor ends the
        // connection. The box survives and goes back to its own size.
        if (!onWayland())
            QSKIP("an X11 window manager offers no maximize on a box of fixed size");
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

    void aBoxMinimizedComesBack() {
        // Minimized through Qt's own title bar, a box would leave the window blocked with
        // nothing in sight where no panel lists it: it shows again, and takes the keyboard
        // where the compositor grants an activation asked for.
        if (!onWayland())
            QSKIP("an X11 window manager offers no minimize on a box");
        WindowRig win({.realBoxes = true});
        win.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.w.get()));
        BoxPresser presser(60000);
        bool back = false;
        bool active = false;
        presser.onOpen = [&](QMessageBox *box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            (void)QTest::qWaitFor(
                [&] { return QGuiApplication::focusWindow() == box->windowHandle(); }, 3000);
            box->windowHandle()->setWindowState(Qt::WindowMinimized);
            QTest::qWait(300);
            back = QTest::qWaitFor(
                [&] {
                    return box->windowHandle()->windowStates() == Qt::WindowNoState &&
                           box->isVisible() && box->windowHandle()->isExposed();
                },
                5000);
            active = QTest::qWaitFor(
                [&] { return QGuiApplication::focusWindow() == box->windowHandle(); }, 3000);
            box->accept();
        };
        QTest::mouseClick(win.get(Ctl::cmdVer), Qt::LeftButton);
        QCOMPARE(presser.titles(), QStringList{"バージョン情報"});
        QVERIFY2(back, "the box did not come back");
        if (qEnvironmentVariable("DESKTOP_KEYBOARD") != "none")
            QVERIFY2(active, "the box did not take the keyboard back");
        QVERIFY(win.w->isVisible());
    }

    void aBoxShowsItsWholeTitle_data() {
        QTest::addColumn<QString>("title");
        namespace b = box_texts;
        for (const QString &t : {b::titleSocketError(), b::titleClose(), b::titleVersion(),
                                 b::titleError(), b::titleIntervalError()})
            QTest::newRow(qPrintable(t)) << t;
    }
    void aBoxShowsItsWholeTitle() {
        // Qt's own title bar (Qt 6.4's "bradient") centres the title in a 14 px font over
        // the whole window, the title laid out first in the box's font, and cuts it where its
        // icon ends (35 px from the left) and its three buttons begin (77 px from the right).
        // The box is wide enough for the title to end before the cut.
        if (!qtDrawsTheTitleBar())
            QSKIP("the compositor or window manager draws the title bar");
        QFETCH(QString, title);
        QWidget parent;
        parent.show();
        QtMessageBoxes boxes(&parent);
        BoxPresser presser;
        int width = 0;
        presser.onOpen = [&](QMessageBox *box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            width = box->width() + 6; // with the title bar's borders
        };
        boxes.show(QStringLiteral("x"), title, MsgButtons::Ok);
        QFont drawn = QGuiApplication::font();
        drawn.setPixelSize(14);
        const int laidOut = QFontMetrics(QGuiApplication::font()).horizontalAdvance(title);
        const int textEnd = (width - laidOut) / 2 + QFontMetrics(drawn).horizontalAdvance(title);
        QVERIFY2(textEnd <= width - 77 && (width - laidOut) / 2 >= 35,
                 qPrintable(QStringLiteral("the title ends at %1 of %2").arg(textEnd).arg(width)));
    }
};

QTEST_MAIN(TstWindowOnDesktop)
#include "tst_window_on_desktop.moc"
