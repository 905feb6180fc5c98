#pragma once

#include <QGuiApplication>

namespace vostrel {

// The program's windows are known to the desktop by the name of its desktop entry: on
// Wayland that is their app_id, by which a shell finds the entry's name and icon and
// matches the window to its launcher. Set before the first window is made.
inline void setDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(VOSTREL_APP_ID));
}

} // namespace vostrel
