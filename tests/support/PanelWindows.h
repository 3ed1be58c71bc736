#pragma once

#include <QList>
#include <QRect>

#include <optional>

struct _XDisplay;

// Finding the real program's windows (its panel above all) on an X server, as another client sees them.
namespace PanelWindows {

// A window's property of one 32-bit value (_NET_WM_PID ...); none when the window has no such property or is gone.
std::optional<long> CardinalProperty(_XDisplay *display, unsigned long window, const char *name);

// The largest viewable top-level window of the process; with `unmanagedOnly`, of those that bypass the window
// manager (override-redirect) only.
std::optional<QRect> LargestWindow(_XDisplay *display, long pid, bool unmanagedOnly);

// The largest viewable override-redirect window of the process: the panel (its picture preview is smaller and
// hidden in these tests).
std::optional<QRect> Frame(_XDisplay *display, long pid);

// The child of the root that holds `window`: its frame when a window manager framed it; 0 when it is gone.
unsigned long TopLevelOf(_XDisplay *display, unsigned long window);

// The geometry of a child of the root as the screen shows it, its X border included; empty unless viewable.
QRect ViewableGeometry(_XDisplay *display, unsigned long topLevel);

// The viewable children of the root stacked above `topLevel` that cover part of it, as the server has them now.
QList<unsigned long> WindowsCovering(_XDisplay *display, unsigned long topLevel);

// A window may go between the listing and the question about it; Xlib's default handler would end the test then.
// While one of these lives, a failed request answers as if the window was never there. Xlib's handler is the
// process's: it comes back when this goes, however the test ends.
class GoneWindowsIgnored
{
public:
    GoneWindowsIgnored();
    ~GoneWindowsIgnored();
    GoneWindowsIgnored(const GoneWindowsIgnored &) = delete;
    GoneWindowsIgnored &operator=(const GoneWindowsIgnored &) = delete;

private:
    void *m_previous = nullptr;
};

}
