/*
 * Turns mouse gestures and a global hotkey into trigger and release callbacks. Start reads the
 * settings on the calling thread and hands them to the event tap's thread. Tap events reach
 * HandleEvent and Dispatch on that thread. A long right-click holds back the press and starts a
 * timer. If the timer fires first, the trigger runs and the press is discarded. If instead the
 * button is released early, dragged past the slop or another button is pressed, the press is
 * replayed to the window underneath. Events this class posts carry Marker, so HandleEvent lets
 * them through instead of handling them twice.
 */
#include "Services/TriggerService.h"

#include "Services/GlobalHotkeyService.h"
#include "Services/Settings.h"
#include "platform/Accessibility.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"

#include <memory>

namespace {
// A drag within this distance (in points) of the press keeps the hold going.
constexpr double DragSlopSquared = 25.0;
}

// A null poster falls back to MainThread::Post, so callbacks land on the main thread.
TriggerService::TriggerService(EventTap &tap, Poster post)
    : m_tap(tap)
    , m_post(post ? std::move(post) : Poster(&MainThread::Post))
{
}

TriggerService::~TriggerService() { Dispose(); }

bool TriggerService::AXIsProcessTrusted() { return Accessibility::Shared().IsProcessTrusted(); }

void TriggerService::OpenAccessibilitySettings() { Accessibility::Shared().OpenSettings(); }

void TriggerService::SetHoldTimeReaderForTesting(std::function<int()> reader)
{
    // Set on the tap thread, where HoldTimeMs reads it.
    m_tap.RunOnTapThread([this, reader = std::move(reader)] { m_holdTimeReader = reader; });
}

bool TriggerService::MouseTriggersWanted() const
{
    // Any button number above zero counts as a configured extra button; zero or less means none.
    return Settings::TriggerLongRightClick() || Settings::TriggerMouseButton() > 0;
}

void TriggerService::Start()
{
    m_disposed = false;
    const bool longRightClick = Settings::TriggerLongRightClick();
    const int mouseButton = Settings::TriggerMouseButton();
    const Settings::Hotkey hotkey = Settings::TriggerHotkey();
    const double pixelRatio = EventTap::ScreenPixelRatio();
    // A negative key code means no hotkey is set, so any earlier registration is removed.
    if (hotkey.KeyCode < 0)
        GlobalHotkeyService::Unregister();
    else
        GlobalHotkeyService::Register(hotkey.KeyCode, hotkey.Modifiers, OnHotkey);
    // The values are captured by copy, so the tap thread never reads Settings. A tap is installed
    // only when a mouse trigger is wanted.
    m_tap.RunOnTapThread([this, longRightClick, mouseButton, pixelRatio] {
        m_longRightClick = longRightClick;
        m_mouseButton = mouseButton;
        m_pixelRatio = pixelRatio;
        if (m_longRightClick || m_mouseButton > 0)
            InstallTap();
    });
}

void TriggerService::Stop()
{
    // One command, so that no event can slip in between dropping the hold and removing the tap.
    m_tap.RunOnTapThread([this] {
        CancelHold();
        m_shownByHold = false;
        m_otherButtonDown = false;
        m_redirecting = false;
        RemoveTap();
    });
    GlobalHotkeyService::Unregister();
}

void TriggerService::Dispose()
{
    // The guard means the destructor does not run Stop and Shutdown a second time after an
    // explicit Dispose.
    if (m_disposed)
        return;
    Stop();
    m_disposed = true;
    m_tap.Shutdown();
}

void TriggerService::RetryTap()
{
    m_tap.RunOnTapThread([this] {
        // Retries only when a mouse trigger is configured and no tap exists, for example after
        // InstallTap found no trust.
        if ((m_longRightClick || m_mouseButton > 0) && !m_tapExists) {
            qCDebug(lcTriggers) << "Trying again to create the event tap";
            InstallTap();
        }
    });
}

bool TriggerService::HasTap()
{
    // The shared pointer keeps the flag alive for the command even if the command outlives this
    // call; the flag is read once RunOnTapThread returns.
    auto exists = std::make_shared<bool>(false);
    m_tap.RunOnTapThread([this, exists] { *exists = m_tapExists; });
    return *exists;
}

void TriggerService::InstallTap()
{
    // An existing tap makes this a no-op, so Start and RetryTap can call it again.
    if (m_tapExists)
        return;
    // Without trust there is no tap; the owner asks the user and retries.
    if (!AXIsProcessTrusted())
        return;
    TapRequest request;
    request.RightButton = m_longRightClick;
    request.OtherButton = m_mouseButton;
    request.PixelRatio = m_pixelRatio;
    m_tapExists = m_tap.Create(request, [this](const TapEvent &event) { return HandleEvent(event); });
    if (m_tapExists) {
        m_tap.Enable();
        // Reset on success so that a later failure is warned about again. Until then, repeated
        // failed retries log only once.
        m_tapFailureReported = false;
        qCDebug(lcTriggers) << "Mouse triggers listening: long right-click" << m_longRightClick << "extra button"
                            << m_mouseButton;
    } else if (!m_tapFailureReported) {
        m_tapFailureReported = true;
        qCWarning(lcTriggers) << "The event tap could not be created; the mouse triggers do nothing until it is";
    }
}

void TriggerService::RemoveTap()
{
    if (!m_tapExists)
        return;
    m_tap.Destroy();
    m_tapExists = false;
}

TapVerdict TriggerService::HandleEvent(const TapEvent &event)
{
    // The tap is switched off after a timeout or on user input; turning it back on keeps the
    // triggers working.
    if (event.Type == TapEventType::TapDisabledByTimeout || event.Type == TapEventType::TapDisabledByUserInput) {
        if (m_tapExists)
            m_tap.Enable();
        return TapVerdict::Pass;
    }
    // Events this class posted itself carry Marker and go through unchanged, which stops a
    // replayed press from starting a new hold.
    if (event.SourceUserData == Marker)
        return TapVerdict::Pass;
    try {
        return Dispatch(event);
    } catch (...) {
        // The event goes on to the application; a hold begun by this very press must not outlive it.
        if (m_pendingRightDown && m_pendingRightDown->Serial == event.Serial && event.Serial != 0) {
            m_pendingRightDown.reset();
            if (m_holdTimerRunning) {
                m_tap.CancelTimer();
                m_holdTimerRunning = false;
            }
        }
        return TapVerdict::Pass;
    }
}

TapVerdict TriggerService::Dispatch(const TapEvent &event)
{
    switch (event.Type) {
    case TapEventType::LeftMouseDown: return HandleLeftDown(event);
    case TapEventType::LeftMouseUp: return HandleLeftUp(event);
    case TapEventType::RightMouseDown: return HandleRightDown(event);
    case TapEventType::RightMouseUp: return HandleRightUp(event);
    case TapEventType::LeftMouseDragged: return HandleLeftDragged(event);
    case TapEventType::RightMouseDragged: return HandleRightDragged(event);
    case TapEventType::OtherMouseDown: return HandleOtherDown(event);
    case TapEventType::OtherMouseUp: return HandleOtherUp(event);
    case TapEventType::HoldInterrupted: return HandleHoldInterrupted();
    default: return TapVerdict::Pass;
    }
}

int TriggerService::HoldTimeMs() const
{
    // When a test reader is set, it overrides the setting.
    return m_holdTimeReader ? m_holdTimeReader() : Settings::TriggerLongRightClickHoldMs();
}

void TriggerService::CallBack(const std::function<void()> &callback)
{
    // An unset callback is skipped. The others run through m_post rather than on the tap thread.
    if (callback)
        m_post(callback);
}

TapVerdict TriggerService::HandleRightDown(const TapEvent &event)
{
    if (!m_longRightClick)
        return TapVerdict::Pass;
    // A new press drops any earlier held press without replaying it.
    CancelHold();
    m_pendingRightDown = m_tap.Copy(event);
    m_downLocation = event.Location;
    int holdMs = HoldTimeMs();
    // A zero or negative hold falls back to the setting's default, so a stored 0 never fires the
    // trigger at once.
    if (holdMs <= 0)
        holdMs = static_cast<int>(Settings::Find(Settings::Key::TriggerLongRightClickHoldMs).Default);
    m_tap.StartTimer(holdMs, [this] { HoldElapsed(); });
    m_holdTimerRunning = true;
    qCDebug(lcTriggers) << "Right button down: hold started," << holdMs << "ms to go";
    // Swallowed so that the window underneath sees nothing until the hold is decided.
    return TapVerdict::Swallow;
}

void TriggerService::HoldElapsed()
{
    m_holdTimerRunning = false;
    // A release, a drag or another button may already have replayed the press and cleared it.
    if (!m_pendingRightDown)
        return;
    const TapEvent held = *m_pendingRightDown;
    m_pendingRightDown.reset();
    // The held copy is discarded, so the window never sees this press.
    m_tap.Discard(held);
    // Marks the gesture so that the matching right-button up is swallowed and reported as a
    // release.
    m_shownByHold = true;
    qCDebug(lcTriggers) << "Hold time elapsed: trigger fired, the press is kept from the window underneath";
    CallBack(OnTrigger);
}

TapVerdict TriggerService::HandleRightDragged(const TapEvent &event)
{
    if (!m_pendingRightDown)
        return TapVerdict::Pass;
    const QPointF delta = event.Location - m_downLocation;
    // Within a radius of 5 points the drag is swallowed. A move of (3, 4) gives 25 and keeps the
    // hold; (4, 4) gives 32 and ends it.
    if (delta.x() * delta.x() + delta.y() * delta.y() <= DragSlopSquared)
        return TapVerdict::Swallow;
    if (m_holdTimerRunning) {
        m_tap.CancelTimer();
        m_holdTimerRunning = false;
    }
    qCDebug(lcTriggers) << "Moved beyond the threshold during the hold: press replayed to the window underneath";
    // The press is posted before the drag, so the window receives them in order.
    ReplayPendingDown();
    PostMarkedCopy(event);
    return TapVerdict::Swallow;
}

TapVerdict TriggerService::HandleHoldInterrupted()
{
    if (!m_pendingRightDown)
        return TapVerdict::Pass;
    if (m_holdTimerRunning) {
        m_tap.CancelTimer();
        m_holdTimerRunning = false;
    }
    qCDebug(lcTriggers) << "Another button pressed during the hold: press replayed";
    ReplayPendingDown();
    // The interrupting event itself passes, after the replayed press has been posted.
    return TapVerdict::Pass;
}

TapVerdict TriggerService::HandleRightUp(const TapEvent &event)
{
    if (m_pendingRightDown) {
        if (m_holdTimerRunning) {
            m_tap.CancelTimer();
            m_holdTimerRunning = false;
        }
        qCDebug(lcTriggers) << "Right button released before the hold time: click replayed";
        // The press and then the release are reposted with Marker, giving the window an ordinary
        // click; the original up is swallowed.
        ReplayPendingDown();
        PostMarkedCopy(event);
        return TapVerdict::Swallow;
    }
    if (m_shownByHold) {
        m_shownByHold = false;
        qCDebug(lcTriggers) << "Right button released after a fired hold";
        // The up that ends a fired hold is swallowed too, because its press never reached the
        // window.
        CallBack(OnRelease);
        return TapVerdict::Swallow;
    }
    return TapVerdict::Pass;
}

void TriggerService::ReplayPendingDown()
{
    if (!m_pendingRightDown)
        return;
    TapEvent held = *m_pendingRightDown;
    m_pendingRightDown.reset();
    // Marked so that HandleEvent lets it through when it comes back through the tap.
    held.SourceUserData = Marker;
    m_tap.Post(TapLocation::Session, held);
}

void TriggerService::PostMarkedCopy(const TapEvent &event)
{
    TapEvent copy = m_tap.Copy(event);
    copy.SourceUserData = Marker;
    m_tap.Post(TapLocation::Session, copy);
}

void TriggerService::CancelHold()
{
    if (m_holdTimerRunning) {
        m_tap.CancelTimer();
        m_holdTimerRunning = false;
    }
    if (m_pendingRightDown) {
        const TapEvent held = *m_pendingRightDown;
        m_pendingRightDown.reset();
        // A cancelled hold is dropped, not replayed.
        m_tap.Discard(held);
    }
}

TapVerdict TriggerService::HandleOtherDown(const TapEvent &event)
{
    // m_otherButtonDown pairs the up with this down, so an up without a seen down passes.
    if (m_mouseButton > 0 && event.ButtonNumber == m_mouseButton) {
        m_otherButtonDown = true;
        qCDebug(lcTriggers) << "Extra mouse button" << m_mouseButton << "down: trigger fired";
        CallBack(OnTrigger);
        return TapVerdict::Swallow;
    }
    return TapVerdict::Pass;
}

TapVerdict TriggerService::HandleOtherUp(const TapEvent &event)
{
    if (m_otherButtonDown && event.ButtonNumber == m_mouseButton) {
        m_otherButtonDown = false;
        qCDebug(lcTriggers) << "Extra mouse button released";
        CallBack(OnRelease);
        return TapVerdict::Swallow;
    }
    return TapVerdict::Pass;
}

TapVerdict TriggerService::HandleLeftDown(const TapEvent &event)
{
    // The redirect check runs only on the press; the drags and the up follow m_redirecting.
    if (ShouldRedirect && ShouldRedirect(event.Location)) {
        m_redirecting = true;
        PostFreshClick(event, TapEventType::LeftMouseDown);
        return TapVerdict::Swallow;
    }
    return TapVerdict::Pass;
}

TapVerdict TriggerService::HandleLeftDragged(const TapEvent &event)
{
    if (!m_redirecting)
        return TapVerdict::Pass;
    PostFreshClick(event, TapEventType::LeftMouseDragged);
    return TapVerdict::Swallow;
}

TapVerdict TriggerService::HandleLeftUp(const TapEvent &event)
{
    if (!m_redirecting)
        return TapVerdict::Pass;
    // Cleared on the up, which ends the redirected gesture.
    m_redirecting = false;
    PostFreshClick(event, TapEventType::LeftMouseUp);
    return TapVerdict::Swallow;
}

// Builds a new event instead of copying the received one. Only the position, timestamp, event
// number and click state carry over, and the button is set to 0. The event goes in at the Hid
// location, unlike replays, which use the session location.
void TriggerService::PostFreshClick(const TapEvent &received, uint32_t type)
{
    TapEvent fresh;
    fresh.Type = type;
    fresh.Location = received.Location;
    fresh.ButtonNumber = 0;
    fresh.Timestamp = received.Timestamp;
    fresh.EventNumber = received.EventNumber;
    fresh.ClickState = received.ClickState;
    fresh.SourceUserData = Marker;
    m_tap.Post(TapLocation::Hid, fresh);
}
