#pragma once

#include "platform/EventTap.h"
#include "platform/x11/X11InputThread.h"
#include "platform/x11/X11PointerMath.h"

#include <map>

// The event tap on X11: a passive grab of the watched buttons on the root window in synchronous pointer mode, so
// that a press freezes the pointer until the handler decides. Passing replays the frozen press and everything
// queued behind it to the window underneath, with the server's own timestamps; swallowing lets the grab run on
// asynchronously until the button comes up. While a press is held, the slave devices' XInput 2 events (which
// are not frozen) report drags, the release and other buttons.
class X11EventTap final : public EventTap, private X11InputThread::Listener
{
public:
    static X11EventTap &Instance();

    bool RunOnTapThread(const std::function<void()> &task) override;
    void Shutdown() override;
    bool Create(const TapRequest &request, Handler handler) override;
    void Destroy() override;
    void Enable() override { }
    TapEvent Copy(const TapEvent &event) override;
    void Post(TapLocation location, const TapEvent &event) override;
    void Discard(const TapEvent &event) override;
    void StartTimer(int milliseconds, std::function<void()> elapsed) override;
    void CancelTimer() override;
    // The pointer's root position divided by the pixel ratio, on a connection of the calling (main) thread.
    QPointF QueryPointer(double pixelRatio) override;

private:
    X11EventTap() = default;

    void HandleXEvent(_XEvent &event) override;
    void ConnectionClosing() override;

    void HandlePress(const _XEvent &event);
    void HandleRelease(const _XEvent &event);
    void HandleInput(_XEvent &event);
    void GrabbedRelease(int button, QPointF rootPosition, unsigned state, unsigned long time);
    void ReportDrag(QPointF location, unsigned long time);
    TapVerdict CallHandler(const TapEvent &event);
    void Replay();
    void ContinueAsync();
    void LoadPointerState();
    int LogicalButton(int physical) const;
    TapEvent MakeEvent(uint32_t type, QPointF location, unsigned long time, int64_t button);
    void Ungrab();

    X11InputThread &m_thread = X11InputThread::Instance();
    bool m_created = false;
    TapRequest m_request;
    Handler m_handler;
    int m_otherXButton = 0;
    std::vector<int> m_grabbedButtons;
    // The buttons whose grab was last refused: the owner retries every few seconds, the log says it once.
    std::vector<int> m_refusedButtons;

    // The press that froze the pointer, while it does.
    bool m_frozen = false;
    bool m_held = false;
    uint64_t m_frozenSerial = 0;
    int m_frozenButton = 0;
    // After a swallowed press: the grab delivers to us until the button comes up.
    bool m_activeGrab = false;
    int m_grabButton = 0;

    uint64_t m_serial = 0;
    int64_t m_eventNumber = 0;
    QPointF m_lastDrag;
    X11PointerMath::MotionTracker m_tracker;
    std::map<int, X11PointerMath::DeviceAxes> m_axes;
    std::vector<unsigned char> m_pointerMap;
};
