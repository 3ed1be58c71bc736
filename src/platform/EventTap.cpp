#include "platform/EventTap.h"

#include "platform/FacilitySlot.h"

#include <QGuiApplication>
#include <QScreen>

int64_t TapEvent::IntegerValueField(int field) const
{
    switch (field) {
    case TapEventField::MouseEventNumber: return EventNumber;
    case TapEventField::MouseEventClickState: return ClickState;
    case TapEventField::MouseEventButtonNumber: return ButtonNumber;
    case TapEventField::EventSourceUserData: return SourceUserData;
    default: return 0;
    }
}

void TapEvent::SetIntegerValueField(int field, int64_t value)
{
    switch (field) {
    case TapEventField::MouseEventNumber: EventNumber = value; break;
    case TapEventField::MouseEventClickState: ClickState = value; break;
    case TapEventField::MouseEventButtonNumber: ButtonNumber = value; break;
    case TapEventField::EventSourceUserData: SourceUserData = value; break;
    default: break;
    }
}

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

void EventTap::SetForTesting(EventTap *tap) { g_slot.SetForTesting(tap); }

QPointF EventTap::PointerLocation() { return g_slot.Desktop().QueryPointer(ScreenPixelRatio()); }

double EventTap::ScreenPixelRatio()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return 1.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
}
