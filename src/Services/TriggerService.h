#pragma once

#include "platform/EventTap.h"

#include <QPointF>

#include <functional>
#include <optional>

// The global mouse triggers (the long right-click and the extra mouse button) and the wiring of the hot key.
// The public operations are called on the main thread; the state machine runs on the event tap's thread, and the
// callbacks OnTrigger, OnRelease and OnHotkey are posted to the main thread in the order they happen.
class TriggerService
{
public:
    using Poster = std::function<void(std::function<void()>)>;

    // The four-character code 'TVRK' that marks every event this service posts.
    static constexpr int64_t Marker = 0x5456524B;

    explicit TriggerService(EventTap &tap = EventTap::Shared(), Poster post = {});
    ~TriggerService();
    TriggerService(const TriggerService &) = delete;
    TriggerService &operator=(const TriggerService &) = delete;

    // Set by the owner right after construction, before Start.
    std::function<void()> OnTrigger;
    std::function<void()> OnRelease;
    // Called on the tap's thread with a global point (top-left origin, y down): redirect a left press there?
    std::function<bool(QPointF)> ShouldRedirect;
    std::function<void()> OnHotkey;

    void Start();
    void Stop();
    void Dispose();
    void RetryTap();
    bool MouseTriggersWanted() const;
    // Whether the tap exists now.
    bool HasTap();

    static bool AXIsProcessTrusted();
    static void OpenAccessibilitySettings();

    // Replaces the reading of the hold time (tests inject a failing reader).
    void SetHoldTimeReaderForTesting(std::function<int()> reader);

private:
    TapVerdict HandleEvent(const TapEvent &event);
    TapVerdict Dispatch(const TapEvent &event);
    void InstallTap();
    void RemoveTap();
    TapVerdict HandleRightDown(const TapEvent &event);
    TapVerdict HandleRightUp(const TapEvent &event);
    TapVerdict HandleRightDragged(const TapEvent &event);
    TapVerdict HandleHoldInterrupted();
    TapVerdict HandleOtherDown(const TapEvent &event);
    TapVerdict HandleOtherUp(const TapEvent &event);
    TapVerdict HandleLeftDown(const TapEvent &event);
    TapVerdict HandleLeftDragged(const TapEvent &event);
    TapVerdict HandleLeftUp(const TapEvent &event);
    void HoldElapsed();
    void ReplayPendingDown();
    void PostMarkedCopy(const TapEvent &event);
    void PostFreshClick(const TapEvent &received, uint32_t type);
    void CancelHold();
    void CallBack(const std::function<void()> &callback);
    int HoldTimeMs() const;

    EventTap &m_tap;
    Poster m_post;
    bool m_disposed = false;

    // Touched on the tap's thread only.
    bool m_longRightClick = false;
    int m_mouseButton = 0;
    double m_pixelRatio = 1.0;
    bool m_tapExists = false;
    // A failed tap is retried every few seconds; the log says so once until one is made.
    bool m_tapFailureReported = false;
    bool m_holdTimerRunning = false;
    std::optional<TapEvent> m_pendingRightDown;
    QPointF m_downLocation;
    bool m_shownByHold = false;
    bool m_otherButtonDown = false;
    bool m_redirecting = false;
    std::function<int()> m_holdTimeReader;
};
