#include "platform/EventTap.h"

#include "platform/x11/X11EventTap.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>

int64_t TapEvent::IntegerValueField(int field) const
{
    switch (field) {
    case TapEventField::MouseEventNumber:
        return EventNumber;
    case TapEventField::MouseEventClickState:
        return ClickState;
    case TapEventField::MouseEventButtonNumber:
        return ButtonNumber;
    case TapEventField::EventSourceUserData:
        return SourceUserData;
    default:
        return 0;
    }
}

void TapEvent::SetIntegerValueField(int field, int64_t value)
{
    switch (field) {
    case TapEventField::MouseEventNumber:
        EventNumber = value;
        break;
    case TapEventField::MouseEventClickState:
        ClickState = value;
        break;
    case TapEventField::MouseEventButtonNumber:
        ButtonNumber = value;
        break;
    case TapEventField::EventSourceUserData:
        SourceUserData = value;
        break;
    default:
        break;
    }
}

namespace {
std::atomic<EventTap *> g_override { nullptr };
}

EventTap &EventTap::Shared()
{
    if (EventTap *fake = g_override.load())
        return *fake;
    return X11EventTap::Instance();
}

void EventTap::SetForTesting(EventTap *tap) { g_override.store(tap); }

QPointF EventTap::PointerLocation() { return X11EventTap::QueryPointerLocation(ScreenPixelRatio()); }

double EventTap::ScreenPixelRatio()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return 1.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
}
