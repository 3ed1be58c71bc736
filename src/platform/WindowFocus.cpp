/*
 * Forwards focus queries to the desktop's WindowFocus held in g_slot, which falls back to
 * NoWindowFocus: no front window, activation ignored.
 */
#include "platform/WindowFocus.h"

#include "platform/FacilitySlot.h"

#include <QGuiApplication>
#include <QWindow>

#include <unistd.h>

namespace {

class NoWindowFocus final : public WindowFocus
{
public:
    quint64 FrontmostForeign(const std::vector<quint64> &, qint64) override { return 0; }
    void Activate(quint64) override { }
};

FacilitySlot<WindowFocus, NoWindowFocus> g_slot;
}

quint64 WindowFocus::FrontmostForeignWindow()
{
    std::vector<quint64> own;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // Only windows that already have a native handle, since winId() would create one for the
        // others.
        if (window->handle())
            own.push_back(window->winId());
    }
    return g_slot.Get().FrontmostForeign(own, ::getpid());
}

void WindowFocus::ActivateWindow(quint64 window)
{
    // 0 means no window, so it is never forwarded.
    if (window != 0)
        g_slot.Get().Activate(window);
}

void WindowFocus::ActivateOwnWindow(QWindow *window)
{
    if (window && window->handle())
        ActivateWindow(window->winId());
}

void WindowFocus::SetDesktop(WindowFocus &(*desktop)()) { g_slot.SetDesktop(desktop); }
