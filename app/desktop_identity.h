#pragma once

class QWidget;

namespace vostrel {

// The program's windows are known to the desktop by the name of its desktop entry: on
// Wayland that is their app_id, by which a shell finds the entry's name and icon and
// matches the window to its launcher. Set before the first window is made.
void setDesktopIdentity();

// Under X11 the window names the entry itself, in _KDE_NET_WM_DESKTOP_FILE, which KWin
// reads to match a window to its entry (Qt 6.4 sets only WM_CLASS, which KWin does not
// match to an entry's StartupWMClass). Before the window is first shown; nothing elsewhere.
void nameDesktopEntry(QWidget *window);

} // namespace vostrel
