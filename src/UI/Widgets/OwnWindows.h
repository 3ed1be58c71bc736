#pragma once

#include <QList>

class QAction;
class QWidget;

// What every top-level window of ours shares: the application menu's window shortcuts (Linux has no global menu
// bar, so they ride on each window) and the way a window is brought back to the user. GUI thread only.
namespace OwnWindows {

// The actions every window carries; windows adopted before they are set get them too.
void SetSharedActions(const QList<QAction *> &actions);

// Gives `window` the shared actions, now and whenever they are set later.
void Adopt(QWidget *window);

// Shows `window` as the front, active window, out of the minimized state the window manager may have put it in.
void Present(QWidget *window);

}
