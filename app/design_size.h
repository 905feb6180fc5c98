#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace vostrel {

// Keeps the window at its design size where the window system lets it.
//
// The window's least and greatest sizes are the design from the start, as the window system
// first sees the window, and stay so: a window manager or compositor then offers no
// maximize and resizes nothing (X11's WM_NORMAL_HINTS and Motif hints; KWin draws its title
// bar for a window that cannot be resized, close button included), and sway floats the
// window at that size. A compositor's title bar is laid out once: sizes that change after
// the window is mapped leave KWin's without its close button.
//
// Under Wayland the one exception is a window that is maximized or made full screen: Qt's
// own title bar offers maximize whatever the sizes, and a compositor may make a window
// full screen (sway does on a keystroke). xdg-shell then requires the window to take the
// size it is given, or the compositor ends the connection, and the program with it,
// unsaved; Qt 6.4 keeps a window within its greatest size even then. So while the window
// is maximized or full screen its greatest size is lifted, and the window takes the room
// (its form stands in the middle of it); back in its normal state at the design size, the
// greatest size is the design again.
//
// Qt reports a maximize asked for through its own title bar as it asks, before the
// compositor answers, so the room is taken as given. A full screen that the compositor
// decides comes after Qt has already kept the window at its greatest size: the window
// then takes the screen's size itself.
class DesignSize final : public QObject {
public:
    DesignSize(QWidget *window, QSize design);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeRoom(Qt::WindowStates states);

    QWidget *m_window;
    QSize m_design;
    bool m_watching = false;
};

} // namespace vostrel
