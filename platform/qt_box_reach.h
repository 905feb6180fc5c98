#pragma once

class QDialog;

namespace vostrel {

// Keeps a modal box within the user's reach while it is open, whatever the compositor
// does with the window it blocks. Called before the box is shown; the box's parent window
// is already its transient parent (Qt sets that as the box's window is made).
//
// - The blocked window activated (a click on it, or the box minimized through Qt's own
//   title bar, which offers minimize on every window under Wayland): the box asks for the
//   activation back. Qt asks through xdg-activation; mutter gives it, sway as its
//   focus_on_window_activation says, weston has no such protocol.
// - Return, Enter, Space and Esc typed while the blocked window has the keyboard reach the
//   box, on every compositor: Qt drops key events for a blocked window, but matches
//   application-wide shortcuts before that.
// - Under Wayland a maximize asked through Qt's own title bar (which offers it whatever the
//   box's flags) no longer ends the connection: a maximized window must take the size it is
//   given, so the box's own fixed size goes as the request goes out, and the box asks to be
//   normal again once it has been maximized.
// - Under Wayland a minimize asked through Qt's own title bar (offered on the box too) would
//   leave the program blocked with nothing in sight, where no panel lists the box (mutter
//   without GNOME Shell, weston): the box is hidden and shown again at once, a new window to
//   the compositor. So the caller waits for the box's finished(), not for its hiding, as
//   QDialog::exec() would.
void keepBoxInReach(QDialog *box);

} // namespace vostrel
