#include "platform/qt_box_reach.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

namespace vostrel {

namespace {

constexpr Qt::Key reachingKeys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape};

void activationBack(QDialog *box) {
    // Queued, so that Qt's own handling of the newly focused window goes first.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, box, [box](QWindow *focus) {
        if (!focus || focus == box->windowHandle() || !box->isVisible())
            return;
        QTimer::singleShot(0, box, [box] {
            if (box->isVisible() && QGuiApplication::focusWindow() != box->windowHandle())
                box->activateWindow();
        });
    });
}

void keysFromTheBlockedWindow(QDialog *box) {
    // On only while another window of the program has the keyboard.
    const auto update = [box](QWindow *focus) {
        const bool elsewhere = focus && focus != box->windowHandle();
        for (QShortcut *s : box->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly))
            s->setEnabled(elsewhere);
    };
    for (const Qt::Key key : reachingKeys) {
        new QShortcut(
            QKeySequence(key), box,
            [box, key, update] {
                // Matched inside Qt's handling of the compositor's key: handed on later, to
                // the box's focused button as if it had the keyboard. The shortcuts are off
                // meanwhile, or the key sent would meet them again.
                QTimer::singleShot(0, box, [box, key, update] {
                    QPointer<QWidget> target = box->focusWidget() ? box->focusWidget() : box;
                    update(nullptr);
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                    QCoreApplication::sendEvent(target, &press);
                    if (target && target->isVisible()) {
                        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                        QCoreApplication::sendEvent(target, &release);
                    }
                    update(QGuiApplication::focusWindow());
                });
            },
            Qt::ApplicationShortcut);
    }
    update(QGuiApplication::focusWindow());
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, box, update);
}

// Holds back the box's layout requests from a maximize or full screen until the compositor
// has given the box its own size again: QMessageBox fixes its size anew at each one, and a
// window of fixed size that the compositor holds maximized makes it end the connection at
// the next commit.
class LayoutHold final : public QObject {
public:
    explicit LayoutHold(QDialog *box) : QObject(box), m_box(box) { box->installEventFilter(this); }
    void hold() { m_held = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!m_held || watched != m_box)
            return false;
        if (event->type() == QEvent::LayoutRequest)
            return true;
        // Resized while no longer maximized: the compositor's configure of the normal state
        // has been taken. The layout fixes the box's size again.
        const Qt::WindowStates givenRoom = Qt::WindowMaximized | Qt::WindowFullScreen;
        if (event->type() == QEvent::Resize &&
            !(m_box->windowHandle()->windowStates() & givenRoom)) {
            m_held = false;
            QCoreApplication::postEvent(m_box, new QEvent(QEvent::LayoutRequest));
        }
        return false;
    }

private:
    QDialog *m_box;
    bool m_held = false;
};

void survivesMaximize(QDialog *box) {
    auto *layoutHold = new LayoutHold(box);
    QObject::connect(box->windowHandle(), &QWindow::windowStateChanged, box,
                     [box, layoutHold](Qt::WindowState state) {
                         if (state == Qt::WindowMinimized) {
                             // Gone from sight, and the window it blocks with it. xdg-shell
                             // has no request to undo a minimize: the box is mapped anew.
                             QTimer::singleShot(0, box, [box] {
                                 box->hide();
                                 box->windowHandle()->setWindowStates(Qt::WindowNoState);
                                 box->show();
                                 box->activateWindow();
                             });
                             return;
                         }
                         if (state != Qt::WindowMaximized && state != Qt::WindowFullScreen)
                             return;
                         layoutHold->hold();
                         if (box->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
                             box->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                         else
                             QTimer::singleShot(0, box, [box] {
                                 box->windowHandle()->setWindowStates(Qt::WindowNoState);
                             });
                     });
}

} // namespace

void keepBoxInReach(QDialog *box) {
    box->winId(); // its QWindow, with the parent's as its transient parent
    activationBack(box);
    keysFromTheBlockedWindow(box);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        survivesMaximize(box);
}

} // namespace vostrel
