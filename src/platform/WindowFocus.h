#pragma once

#include <QtGlobal>

class QWindow;

// The desktop's keyboard focus between programs. Only an X11 session has one to ask; elsewhere (the offscreen
// platform) there is no front window and activation does nothing. GUI thread.
namespace WindowFocus {

// The window of another program that has the keyboard now; 0 for none, or when it is one of ours.
quint64 FrontmostForeignWindow();
// Asks the window manager to activate that window, as a pager would, with the current server time.
void ActivateWindow(quint64 window);
// The same for one of our own top-levels once it is shown.
void ActivateOwnWindow(QWindow *window);

}
