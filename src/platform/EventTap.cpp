/*
 * Routes the static helpers to whichever tap the slot hands out: a test's, the desktop's, or
 * NoEventTap, whose Create always fails so nothing is ever watched.
 */
#include "platform/EventTap.h"

#include "platform/FacilitySlot.h"

#include <QGuiApplication>
#include <QScreen>

// The base answer, (0, 0), for desktops that cannot query the pointer.
QPointF EventTap::QueryPointer(double) { return {}; }

namespace {

// Without a desktop's tap there is nothing to watch.
class NoEventTap final : public EventTap
{
public:
    bool RunOnTapThread(const std::function<void()> &) override { return false; }
    void Shutdown() override { }
    bool Create(const TapRequest &, Handler) override { return false; }
    void Destroy() override { }
    void Enable() override { }
    TapEvent Copy(const TapEvent &event) override { return event; }
    void Post(TapLocation, const TapEvent &) override { }
    void Discard(const TapEvent &) override { }
    void StartTimer(int, std::function<void()>) override { }
    void CancelTimer() override { }
};

FacilitySlot<EventTap, NoEventTap> g_slot;
}

EventTap &EventTap::Shared() { return g_slot.Get(); }

void EventTap::SetDesktop(EventTap &(*desktop)()) { g_slot.SetDesktop(desktop); }

// The tap divides device pixels by the ratio: at ratio 2, a pointer at device (200, 100) comes
// back as (100, 50).
QPointF EventTap::PointerLocation() { return g_slot.Get().QueryPointer(ScreenPixelRatio()); }

double EventTap::ScreenPixelRatio()
{
    // primaryScreen needs a GUI application; a plain core application, or none at all, gets 1.
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return 1.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
}
