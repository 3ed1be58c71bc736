#pragma once

#include <QString>

// The terminal emulators that paste with Shift+Insert (the mouse selection) rather than Ctrl+V, known by their
// X window class. Stateless.
namespace TerminalEmulators {

// True when either string of a window's WM_CLASS (instance name, class name) names a terminal emulator of the
// table, compared without regard to case.
bool IsTerminalWindowClass(const QString &instanceName, const QString &className);

}
