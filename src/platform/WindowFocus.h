#pragma once

#include <QtGlobal>

#include <vector>

class QWindow;

// The desktop's keyboard focus between programs. Only an X11 session has one to ask; elsewhere (the offscreen
// platform) there is no front window and activation does nothing. GUI thread.
class WindowFocus
{
public:
    virtual ~WindowFocus() = default;

    // The window of another program that has the keyboard now: 0 for none, or when it is one of `own` or
    // belongs to the process `ownPid`.
    virtual quint64 FrontmostForeign(const std::vector<quint64> &own, qint64 ownPid) = 0;
    // Asks the window manager to activate that window, as a pager would, with the current server time.
    virtual void Activate(quint64 window) = 0;

    // The window of another program that has the keyboard now; 0 for none, or when it is one of ours.
    static quint64 FrontmostForeignWindow();
    // Asks the window manager to activate that window, as a pager would, with the current server time.
    static void ActivateWindow(quint64 window);
    // The same for one of our own top-levels once it is shown.
    static void ActivateOwnWindow(QWindow *window);
    // The desktop's focus, made on first use; given once at start-up. Without one there is no front window.
    static void SetDesktop(WindowFocus &(*desktop)());
};
