#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace vostrel {

// Keeps the window at its design size where the window system lets it.
//
// Under X11 the size is fixed for good: the window manager offers no maximize (the Motif
// hints leave it out) and resizes nothing.
//
// Under Wayland the compositor decides. A tiling compositor (sway) floats a window whose
// least and greatest sizes are equal, and decides that once, as the window maps. But a
// compositor may also maximize a window or make it full screen (Qt's own title bar offers
// maximize whatever the hints), and xdg-shell then requires the window to take the size it
// is given, or the compositor ends the connection, and the program with it, unsaved; Qt 6.4
// keeps a window within its greatest size even then. So the greatest size equals the
// design only until the window's first frame has gone; from then on the design is only the
// least, and the window takes the room it is given (its form stands in the middle of it) and
// goes back to its own size when the compositor lets go.
class DesignSize final : public QObject {
public:
    DesignSize(QWidget *window, QSize design);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QSize m_design;
};

} // namespace vostrel
