#pragma once

#include <QPointF>

#include <cstdint>
#include <functional>

// Mouse-button events as the trigger logic sees them, in Core Graphics numbering (types, fields, tap
// locations). The numbers stay inside the program; the X11 tap translates at its boundary.
namespace TapEventType {
constexpr uint32_t LeftMouseDown = 1;
constexpr uint32_t LeftMouseUp = 2;
constexpr uint32_t RightMouseDown = 3;
constexpr uint32_t RightMouseUp = 4;
constexpr uint32_t LeftMouseDragged = 6;
constexpr uint32_t RightMouseDragged = 7;
constexpr uint32_t OtherMouseDown = 25;
constexpr uint32_t OtherMouseUp = 26;
constexpr uint32_t TapDisabledByTimeout = 0xFFFFFFFE;
constexpr uint32_t TapDisabledByUserInput = 0xFFFFFFFF;
// Not a Core Graphics type: another button went down while a press is held. X can only hand the whole frozen
// queue on, so the hold ends as if the pointer had been dragged away.
constexpr uint32_t HoldInterrupted = 0x10000;
}

enum class TapLocation { Hid = 0, Session = 1 };

enum class TapVerdict { Pass, Swallow };

struct TapEvent
{
    uint32_t Type = 0;
    // Global, in device-independent pixels, origin at the top-left corner, y downwards.
    QPointF Location;
    uint64_t Timestamp = 0;
    int64_t EventNumber = 0;
    int64_t ClickState = 0;
    int64_t ButtonNumber = 0;
    int64_t SourceUserData = 0;
    // Which received event this is (or is a copy of); 0 for an event made afresh. Lets the tap tell a held copy
    // of a press from any other event.
    uint64_t Serial = 0;
};

// What the tap must watch: the right button for the long press, and an extra button (Core Graphics number,
// 0 = none).
struct TapRequest
{
    bool RightButton = false;
    int OtherButton = 0;
    // Device pixels per device-independent pixel, for the locations the tap reports.
    double PixelRatio = 1.0;
};

// A global tap on mouse-button events with its own thread. Everything but RunOnTapThread, Shutdown and the static
// helpers is called on the tap's thread; the handler and the timer run there too.
class EventTap
{
public:
    using Handler = std::function<TapVerdict(const TapEvent &)>;

    virtual ~EventTap() = default;

    // Runs the task on the tap's thread and waits for it, for a bounded time; false when it did not run in time.
    virtual bool RunOnTapThread(const std::function<void()> &task) = 0;
    // Stops the tap's thread and waits for it; it starts again on the next use. Undoes every grab first.
    virtual void Shutdown() = 0;

    // Creates the tap; false when none can be made (no display, an extension missing, a grab held elsewhere).
    virtual bool Create(const TapRequest &request, Handler handler) = 0;
    virtual void Destroy() = 0;
    virtual void Enable() = 0;
    // An owned copy of an event; a copy of a held press keeps it held until it is posted or discarded.
    virtual TapEvent Copy(const TapEvent &event) = 0;
    virtual void Post(TapLocation location, const TapEvent &event) = 0;
    // Lets go of a copy without posting it.
    virtual void Discard(const TapEvent &event) = 0;
    // One one-shot timer; starting it again replaces the pending one.
    virtual void StartTimer(int milliseconds, std::function<void()> elapsed) = 0;
    virtual void CancelTimer() = 0;
    // Main thread only: the pointer's position now, in device pixels divided by `pixelRatio`; (0, 0) when the
    // desktop cannot tell.
    virtual QPointF QueryPointer(double pixelRatio);

    // The desktop's tap, else one that can never be created.
    static EventTap &Shared();
    // The desktop's tap, made on first use; given once at start-up.
    static void SetDesktop(EventTap &(*desktop)());

    // Main thread only: where the pointer is now (global, device-independent pixels), as the desktop's tap tells;
    // (0, 0) without a display.
    static QPointF PointerLocation();
    // Main thread only: the primary screen's device pixel ratio, 1 without a GUI application.
    static double ScreenPixelRatio();
};
