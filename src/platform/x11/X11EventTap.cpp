/*
 * Turns presses of the requested mouse buttons into tap events and holds each press back until the
 * handler rules on it. Create grabs the buttons passively on the root window in synchronous
 * pointer mode, so the server freezes the pointer at each press. The handler's verdict either
 * replays the press to the window underneath (Replay), or swallows it and keeps an active grab
 * until the release (ContinueAsync). A copy of the press keeps it frozen until Post or Discard
 * settles it. While the pointer is frozen, XInput 2 raw and device events from the slave devices
 * report drags, the release and any second press. Everything except QueryPointer runs on m_thread
 * and uses its connection; HandleXEvent ignores events until Create has succeeded.
 */
#include "platform/x11/X11EventTap.h"

#include "platform/Logging.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <mutex>

#include <X11/Xlib-xcb.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

#include "platform/x11/X11CheckedRequests.h"
#include "platform/x11/X11DisplayLoss.h"

namespace {

// XInput 2 packs valuator values: only axes whose mask bit is set have an entry, so the index
// counts the set bits before `axis`. With bits 0 and 2 set, axis 2 reads values[1] and axis 1
// gives nullopt.
std::optional<double> ValuatorValue(const XIValuatorState &state, const double *values, int axis)
{
    int index = 0;
    for (int i = 0; i < state.mask_len * 8; ++i) {
        if (!XIMaskIsSet(state.mask, i))
            continue;
        if (i == axis)
            return values[index];
        ++index;
    }
    return std::nullopt;
}

}

X11EventTap &X11EventTap::Instance()
{
    // One tap per process, shared by every caller.
    static X11EventTap instance;
    return instance;
}

bool X11EventTap::RunOnTapThread(const std::function<void()> &task) { return m_thread.Run(task); }

void X11EventTap::Shutdown() { m_thread.Shutdown(); }

bool X11EventTap::Create(const TapRequest &request, Handler handler)
{
    Display *display = m_thread.Connection();
    // A second Create replaces the first, releasing its grabs and selection before grabbing anew.
    if (m_created)
        Destroy();
    if (!display || !m_thread.HasXTest() || !m_thread.HasXInput22())
        return false;

    m_request = request;
    // The request numbers the other button the CoreGraphics way; the grab needs the X button
    // number, and 0 means no other button.
    m_otherXButton = request.OtherButton > 0 ? X11PointerMath::XButtonForCoreGraphics(request.OtherButton) : 0;
    std::vector<int> wanted;
    if (request.RightButton)
        wanted.push_back(3);
    // Another button that maps to X button 3 would otherwise be grabbed twice.
    if (m_otherXButton > 0 && m_otherXButton != 3)
        wanted.push_back(m_otherXButton);

    // Checked requests: a button another client grabbed must mean "no tap", not Xlib's process exit.
    xcb_connection_t *connection = XGetXCBConnection(display);
    const Window root = DefaultRootWindow(display);
    std::vector<xcb_void_cookie_t> cookies;
    for (int button : wanted) {
        // owner_events is on and only the pointer is synchronous, so a press freezes the pointer
        // alone until XAllowEvents; XCB_MOD_MASK_ANY makes the grab fire whatever modifiers are
        // down.
        cookies.push_back(xcb_grab_button_checked(connection, 1, static_cast<xcb_window_t>(root),
                                                  XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                                                  XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                                  static_cast<uint8_t>(button), XCB_MOD_MASK_ANY));
    }
    // Collect puts the buttons whose grab succeeded into m_grabbedButtons; `refused` is true when
    // it reports failure, and the loop below works out which of the wanted buttons are missing.
    const bool refused = !X11CheckedRequests::Collect(connection, cookies, wanted, m_grabbedButtons);
    std::vector<int> refusedButtons;
    for (int button : wanted) {
        if (std::find(m_grabbedButtons.begin(), m_grabbedButtons.end(), button) == m_grabbedButtons.end())
            refusedButtons.push_back(button);
    }
    // The warning is logged only when the set of refused buttons changes, so repeated Creates
    // against the same foreign grab log it once.
    if (refusedButtons != m_refusedButtons) {
        for (int button : refusedButtons)
            qCWarning(lcX11).nospace() << "Another program holds a grab of X mouse button " << button
                                       << "; the mouse triggers are off";
        m_refusedButtons = refusedButtons;
    }
    // Any refusal undoes the grabs that did succeed: the tap works with every wanted button or
    // with none.
    if (refused) {
        Ungrab();
        return false;
    }

    // Raw events arrive even while the pointer is frozen, which is how drags and the release of a
    // held press are seen. XI_ButtonRelease covers the active grab that follows a swallowed press.
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawButtonPress);
    XISetMask(mask, XI_RawButtonRelease);
    XISetMask(mask, XI_RawMotion);
    XISetMask(mask, XI_Motion);
    XISetMask(mask, XI_ButtonRelease);
    XIEventMask eventMask { XIAllDevices, static_cast<int>(sizeof mask), mask };
    XISelectEvents(display, root, &eventMask, 1);
    XFlush(display);

    // The handler and the listener come last, so a failed Create leaves no handler and gets no
    // events.
    m_handler = std::move(handler);
    m_created = true;
    m_thread.AddListener(this);
    return true;
}

void X11EventTap::Ungrab()
{
    Display *display = m_thread.Connection();
    // The server is contacted only when something is grabbed or frozen; the local state below is
    // reset either way, even without a connection.
    if (display && (!m_grabbedButtons.empty() || m_frozen || m_activeGrab)) {
        const Window root = DefaultRootWindow(display);
        for (int button : m_grabbedButtons)
            XUngrabButton(display, static_cast<unsigned>(button), AnyModifier, root);
        // A press may have started our grab on the server before its event reached us; ending the grab
        // unconditionally thaws that one too. The press is dropped and its release goes to the window underneath.
        XAllowEvents(display, AsyncPointer, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        XFlush(display);
    }
    m_frozen = false;
    m_held = false;
    m_activeGrab = false;
    m_grabbedButtons.clear();
}

void X11EventTap::Destroy()
{
    Display *display = m_thread.Connection();
    Ungrab();
    if (display && m_created) {
        // An all-zero mask clears the XInput 2 selection that Create made on the root window.
        unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask eventMask { XIAllDevices, static_cast<int>(sizeof mask), mask };
        XISelectEvents(display, DefaultRootWindow(display), &eventMask, 1);
        XFlush(display);
    }
    m_created = false;
    m_handler = nullptr;
    m_thread.RemoveListener(this);
}

// Tears the tap down while the connection can still carry the ungrab and the deselection.
void X11EventTap::ConnectionClosing() { Destroy(); }

TapEvent X11EventTap::Copy(const TapEvent &event)
{
    // Copying the frozen press marks it held, so HandlePress leaves it frozen after a non-Pass
    // verdict and waits for Post or Discard.
    if (m_frozen && event.Serial == m_frozenSerial)
        m_held = true;
    return event;
}

void X11EventTap::Post(TapLocation, const TapEvent &event)
{
    // Only the held press has something to hand on: the replay gives the window underneath the original press and
    // then every queued drag and release, so copies of those need no posting of their own.
    if (m_frozen && event.Serial == m_frozenSerial)
        Replay();
}

void X11EventTap::Discard(const TapEvent &event)
{
    // A discarded held press is swallowed, exactly as a non-Pass verdict with no copy would be.
    if (m_frozen && event.Serial == m_frozenSerial)
        ContinueAsync();
}

void X11EventTap::StartTimer(int milliseconds, std::function<void()> elapsed)
{
    m_thread.StartTimer(std::chrono::milliseconds(milliseconds), std::move(elapsed));
}

void X11EventTap::CancelTimer() { m_thread.CancelTimer(); }

void X11EventTap::Replay()
{
    if (Display *display = m_thread.Connection()) {
        // ReplayPointer thaws the pointer and sends the press on as if our grab had not caught it.
        XAllowEvents(display, ReplayPointer, CurrentTime);
        XFlush(display);
    }
    m_frozen = false;
    m_held = false;
}

void X11EventTap::ContinueAsync()
{
    if (Display *display = m_thread.Connection()) {
        // AsyncPointer thaws without replaying: the press stays ours, and the passive grab becomes
        // an active one until its buttons are released, tracked with m_grabButton.
        XAllowEvents(display, AsyncPointer, CurrentTime);
        XFlush(display);
    }
    m_frozen = false;
    m_held = false;
    m_activeGrab = true;
    m_grabButton = m_frozenButton;
}

TapVerdict X11EventTap::CallHandler(const TapEvent &event)
{
    // Without a handler, or when the handler throws, the event passes on. No exception reaches the
    // event loop, so the press is never left frozen by one.
    if (!m_handler)
        return TapVerdict::Pass;
    try {
        return m_handler(event);
    } catch (...) {
        return TapVerdict::Pass;
    }
}

TapEvent X11EventTap::MakeEvent(uint32_t type, QPointF location, unsigned long time, int64_t button)
{
    TapEvent event;
    event.Type = type;
    event.Location = location;
    event.Timestamp = time;
    // Every event of one press shares m_eventNumber, which HandlePress advances. Serial is new for
    // each event, and Copy, Post and Discard match it against m_frozenSerial.
    event.EventNumber = m_eventNumber;
    event.ClickState = 1;
    event.ButtonNumber = button;
    event.Serial = ++m_serial;
    return event;
}

void X11EventTap::LoadPointerState()
{
    Display *display = m_thread.Connection();
    // Reloaded at each press so that devices plugged in and button maps changed since are taken
    // into account.
    m_axes.clear();
    int count = 0;
    if (XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count)) {
        for (int i = 0; i < count; ++i) {
            // Only slave and floating pointers carry the valuators that raw events report. The
            // master's events are filtered out in HandleInput.
            if (devices[i].use != XISlavePointer && devices[i].use != XIFloatingSlave)
                continue;
            X11PointerMath::DeviceAxes &axes = m_axes[devices[i].deviceid];
            for (int k = 0; k < devices[i].num_classes; ++k) {
                if (devices[i].classes[k]->type != XIValuatorClass)
                    continue;
                const auto *valuator = reinterpret_cast<const XIValuatorClassInfo *>(devices[i].classes[k]);
                // An axis counts as absolute only with a non-empty range. Valuator 0 is X and 1 is
                // Y; the others are ignored.
                X11PointerMath::Axis axis { valuator->mode == XIModeAbsolute && valuator->max > valuator->min,
                                            valuator->min, valuator->max };
                if (valuator->number == 0)
                    axes.X = axis;
                else if (valuator->number == 1)
                    axes.Y = axis;
            }
        }
        XIFreeDeviceInfo(devices);
    }
    m_pointerMap.assign(256, 0);
    const int mapped = XGetPointerMapping(display, m_pointerMap.data(), static_cast<int>(m_pointerMap.size()));
    // XGetPointerMapping returns the number of physical buttons. On failure the map is empty and
    // LogicalButton returns buttons unchanged.
    m_pointerMap.resize(mapped > 0 ? static_cast<std::size_t>(mapped) : 0);
}

int X11EventTap::LogicalButton(int physical) const
{
    // Raw events carry the physical button, but the frozen press carries the mapped one. With a
    // left-handed map {3, 2, 1}, physical 1 becomes 3.
    if (physical >= 1 && static_cast<std::size_t>(physical) <= m_pointerMap.size())
        return m_pointerMap[static_cast<std::size_t>(physical - 1)];
    return physical;
}

void X11EventTap::HandleXEvent(XEvent &event)
{
    if (!m_created)
        return;
    switch (event.type) {
    case ButtonPress: HandlePress(event); break;
    case ButtonRelease: HandleRelease(event); break;
    case GenericEvent:
        // Only XInput events are unpacked; their data is fetched for HandleInput and freed right
        // after.
        if (event.xcookie.extension == m_thread.XInputOpcode()
            && XGetEventData(m_thread.Connection(), &event.xcookie)) {
            HandleInput(event);
            XFreeEventData(m_thread.Connection(), &event.xcookie);
        }
        break;
    default: break;
    }
}

void X11EventTap::HandlePress(const XEvent &event)
{
    const XButtonEvent &press = event.xbutton;
    // While a press is frozen the pointer is stopped; a further core press is not a new trigger.
    if (m_frozen)
        return;
    // While our grab is active every press is ours and goes no further. A press with no button down before it can
    // only come from the passive grab, so a grab we missed the end of must not leave it frozen.
    const unsigned buttonsDown = press.state & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
    if (m_activeGrab && buttonsDown)
        return;
    m_activeGrab = false;
    uint32_t type = 0;
    int64_t button = 0;
    if (press.button == 3 && m_request.RightButton) {
        type = TapEventType::RightMouseDown;
        button = 1;
    } else if (m_otherXButton > 0 && static_cast<int>(press.button) == m_otherXButton) {
        type = TapEventType::OtherMouseDown;
        button = m_request.OtherButton;
    } else {
        // A press that matches neither trigger is replayed at once, so the pointer never stays
        // frozen for it.
        XAllowEvents(m_thread.Connection(), ReplayPointer, CurrentTime);
        return;
    }
    m_frozen = true;
    m_held = false;
    m_frozenButton = static_cast<int>(press.button);
    ++m_eventNumber;
    LoadPointerState();
    Display *display = m_thread.Connection();
    // The tracker starts at the press's root position, with the screen size in pixels and the
    // request's pixel ratio.
    const QSizeF screen(DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
    m_tracker.Reset(QPointF(press.x_root, press.y_root), screen, m_request.PixelRatio);
    m_lastDrag = m_tracker.Position();

    const TapEvent tapEvent = MakeEvent(type, m_tracker.Position(), press.time, button);
    m_frozenSerial = tapEvent.Serial;
    const TapVerdict verdict = CallHandler(tapEvent);
    // The handler can settle the press itself, for example through a copy and Post or Discard.
    // Then the verdict no longer applies to anything frozen.
    if (!m_frozen || m_frozenSerial != tapEvent.Serial)
        return;
    // Pass replays the press. Any other verdict swallows it, unless a copy holds it for Post or
    // Discard.
    if (verdict == TapVerdict::Pass)
        Replay();
    else if (!m_held)
        ContinueAsync();
}

void X11EventTap::HandleRelease(const XEvent &event)
{
    const XButtonEvent &release = event.xbutton;
    GrabbedRelease(static_cast<int>(release.button), QPointF(release.x_root, release.y_root), release.state,
                   release.time);
}

void X11EventTap::GrabbedRelease(int button, QPointF rootPosition, unsigned state, unsigned long time)
{
    if (!m_activeGrab)
        return;
    if (button == m_grabButton) {
        // The Up event carries button 1 for the right button and the request's own number for the
        // other, as the Down did. The root position is divided by the pixel ratio to match the
        // tracker's positions.
        const bool right = m_grabButton == 3 && m_request.RightButton;
        const TapEvent tapEvent
            = MakeEvent(right ? TapEventType::RightMouseUp : TapEventType::OtherMouseUp,
                        rootPosition / m_request.PixelRatio, time, right ? 1 : m_request.OtherButton);
        CallHandler(tapEvent);
    }
    // The grab that a press started ends when no button is down any more.
    unsigned down = state & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
    // The state of a release still includes the button being released, so its bit is removed.
    // Releasing button 3 with only Button3Mask set leaves 0 and ends the grab; with button 1 also
    // down the grab goes on.
    if (button >= 1 && button <= 5)
        down &= ~(Button1Mask << (button - 1));
    if (!down)
        m_activeGrab = false;
}

void X11EventTap::ReportDrag(QPointF location, unsigned long time)
{
    // Identical successive positions are reported once.
    if (location == m_lastDrag)
        return;
    m_lastDrag = location;
    CallHandler(MakeEvent(TapEventType::RightMouseDragged, location, time, 1));
}

void X11EventTap::HandleInput(XEvent &event)
{
    XGenericEventCookie &cookie = event.xcookie;
    if (m_activeGrab && cookie.evtype == XI_ButtonRelease) {
        // Over the root window our own XInput 2 selection there takes the grab's release before the core one.
        const auto *device = static_cast<const XIDeviceEvent *>(cookie.data);
        // Only the master device's copy is used, so each release is reported once.
        if (device->deviceid == device->sourceid)
            return;
        // The core-style state is rebuilt from the effective modifiers and the XInput button mask
        // bits 1 to 5, for GrabbedRelease's test of whether any button is still down.
        unsigned state = static_cast<unsigned>(device->mods.effective);
        for (int b = 1; b <= 5 && b < device->buttons.mask_len * 8; ++b) {
            if (XIMaskIsSet(device->buttons.mask, b))
                state |= Button1Mask << (b - 1);
        }
        GrabbedRelease(device->detail, QPointF(device->root_x, device->root_y), state, device->time);
        return;
    }
    if (!m_frozen)
        return;
    switch (cookie.evtype) {
    case XI_RawMotion: {
        const auto *raw = static_cast<const XIRawEvent *>(cookie.data);
        // The master's copies are frozen with it; only slaves tell where the hand is.
        if (raw->deviceid != raw->sourceid)
            return;
        const X11PointerMath::DeviceAxes axes = m_axes[raw->deviceid];
        // RawMotion may yield no position, and then there is nothing to report.
        if (const std::optional<QPointF> position
            = m_tracker.RawMotion(raw->deviceid, axes, ValuatorValue(raw->valuators, raw->valuators.values, 0),
                                  ValuatorValue(raw->valuators, raw->valuators.values, 1)))
            ReportDrag(*position, raw->time);
        break;
    }
    case XI_Motion: {
        const auto *device = static_cast<const XIDeviceEvent *>(cookie.data);
        if (device->deviceid != device->sourceid)
            return;
        const X11PointerMath::DeviceAxes axes = m_axes[device->deviceid];
        // DeviceMotion always yields a position; ReportDrag drops it when it has not moved.
        ReportDrag(m_tracker.DeviceMotion(device->deviceid, axes,
                                          ValuatorValue(device->valuators, device->valuators.values, 0),
                                          ValuatorValue(device->valuators, device->valuators.values, 1)),
                   device->time);
        break;
    }
    case XI_RawButtonRelease: {
        const auto *raw = static_cast<const XIRawEvent *>(cookie.data);
        // Only the frozen press's own button, once mapped, ends the hold. The Up is reported at
        // the tracked position while the pointer is still frozen.
        if (raw->deviceid != raw->sourceid || LogicalButton(raw->detail) != m_frozenButton)
            return;
        const bool right = m_frozenButton == 3 && m_request.RightButton;
        CallHandler(MakeEvent(right ? TapEventType::RightMouseUp : TapEventType::OtherMouseUp, m_tracker.Position(),
                              raw->time, right ? 1 : m_request.OtherButton));
        break;
    }
    case XI_RawButtonPress: {
        const auto *raw = static_cast<const XIRawEvent *>(cookie.data);
        if (raw->deviceid != raw->sourceid)
            return;
        // A press of any slave device while the press is frozen interrupts the hold.
        CallHandler(MakeEvent(TapEventType::HoldInterrupted, m_tracker.Position(), raw->time, 0));
        // Whatever the handler did, a second button cannot wait behind a frozen pointer.
        if (m_frozen)
            Replay();
        break;
    }
    default: break;
    }
}

QPointF X11EventTap::QueryPointer(double pixelRatio)
{
    static std::mutex mutex;
    // A connection of its own, kept across calls and guarded by the mutex, so any thread may call
    // this. It is reopened when $DISPLAY changes.
    static Display *display = nullptr;
    static QByteArray displayName;
    std::lock_guard lock(mutex);
    const QByteArray name = qgetenv("DISPLAY");
    if (display && name != displayName) {
        X11DisplayLoss::CloseDisplay(display);
        display = nullptr;
    }
    // With $DISPLAY unset, or a display that cannot be opened, there is no connection and the
    // result is (0, 0). The open is tried again on the next call.
    if (!display && !name.isEmpty()) {
        display = X11DisplayLoss::OpenDisplay();
        displayName = name;
    }
    if (!display)
        return {};
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask))
        return {};
    // A non-positive ratio counts as 1. With rootX 1920 and ratio 2 the x coordinate is 960.
    const double ratio = pixelRatio > 0 ? pixelRatio : 1.0;
    return QPointF(rootX / ratio, rootY / ratio);
}
