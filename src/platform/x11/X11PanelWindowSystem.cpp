#include "platform/x11/X11PanelWindowSystem.h"

#include <QGuiApplication>
#include <QWindow>

#include "platform/MainThread.h"
#include "platform/x11/X11DisplayLoss.h"
#include "platform/x11/X11Session.h"

#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// Focus hand-over on Qt's own X connection, so each request follows the panel's map request in order.
namespace {

// What the GUI thread wants of the press watch's thread: a receiver while watching, none otherwise. The thread
// applies a change when woken, so only it ever uses its connection.
struct PressReceiver
{
    std::mutex Mutex;
    std::function<void(QPoint physical)> Wanted;
    bool Changed = false;
    bool Quit = false;
};

class X11PanelWindowSystem final : public PanelWindowSystem
{
public:
    void RememberFocus() override;
    void TakeFocus(quintptr panel) override;
    void GiveFocusBack(quintptr panel) override;
    quint64 RememberedFocus() const override
    {
        SettleRememberedFocus();
        return m_previous;
    }
    bool FocusIsElsewhere(quintptr panel) const override;
    bool GrabKeyboard(quintptr panel) override;
    void ReleaseKeyboard() override;
    void StackBeneath(quintptr panel, const QList<quintptr> &windows) override;
    void WatchPresses(std::function<void(QPoint)> pressed) override;
    void StopWatchingPresses() override;
    void PrepareToWatchPresses() override { StartPressWatch(); }
    ~X11PanelWindowSystem() override
    {
        // Answers still on their way are of no use any more.
        if (m_focusQuery)
            xcb_discard_reply(m_connection, m_focusQuery->sequence);
        if (m_focusChange)
            xcb_discard_reply(m_connection, m_focusChange->sequence);
        StopWatchingPresses();
        EndPressWatch();
        ReleaseKeyboard();
    }

    explicit X11PanelWindowSystem(xcb_connection_t *connection)
        : m_connection(connection)
    {
    }
    xcb_window_t CurrentFocus() const;
    bool StartPressWatch();
    void EndPressWatch();
    void WakePressWatch();
    bool IsOurs(xcb_window_t window) const;
    void SetFocus(xcb_window_t window);
    // The root's children, bottom to top; empty when the server does not answer.
    QList<xcb_window_t> Stacking() const;
    // The child of the root that holds `window` (its frame when a window manager framed it); none when gone.
    xcb_window_t TopLevelOf(xcb_window_t window) const;
    xcb_void_cookie_t SendFocus(xcb_window_t window);
    void CheckFocus(xcb_void_cookie_t cookie);
    // A show asks for the focus and sets it without waiting for the server's answers, which each would cost a
    // round trip before the panel's first paint; they are read when next needed, by then long arrived.
    void SettleRememberedFocus() const;
    void SettleFocusChange();

    xcb_connection_t *m_connection;
    mutable xcb_window_t m_previous = XCB_NONE;
    mutable std::optional<xcb_get_input_focus_cookie_t> m_focusQuery;
    std::optional<xcb_void_cookie_t> m_focusChange;
    bool m_grabbed = false;
    // The press watch's connection and thread live from the first watch to the end: opening a connection takes
    // several round trips, which each show of the panel would otherwise wait for before its first paint.
    std::thread m_watch;
    int m_wake = -1;
    std::shared_ptr<PressReceiver> m_receiver = std::make_shared<PressReceiver>();
    // Bumped by every stop, so a press posted by an earlier watch is dropped.
    std::shared_ptr<std::atomic<int>> m_watchGeneration = std::make_shared<std::atomic<int>>(0);
};

// Raw presses come on a connection of the watch's own, so selecting them never disturbs the event tap's mask.
// Null when the server lacks XInput 2.2.
Display *OpenPressConnection(int &opcode)
{
    Display *display = X11DisplayLoss::OpenDisplay();
    if (!display)
        return nullptr;
    int event = 0, error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success) {
        X11DisplayLoss::CloseDisplay(display);
        return nullptr;
    }
    return display;
}

// Presses are selected only while a watch runs, so none from before it (the press that brought the panel up)
// ever reaches it. What the queue holds once the server has applied the change came before it: dropped.
void SelectPresses(Display *display, bool selected)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (selected)
        XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask { XIAllMasterDevices, int(sizeof(bits)), bits };
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
    while (XPending(display)) {
        XEvent discarded;
        XNextEvent(display, &discarded);
    }
}

void WatchLoop(Display *display, int opcode, int wake, std::shared_ptr<PressReceiver> receiver)
{
    const Window root = DefaultRootWindow(display);
    std::function<void(QPoint)> report;
    pollfd fds[2] = { { ConnectionNumber(display), POLLIN, 0 }, { wake, POLLIN, 0 } };
    while (true) {
        while (XPending(display)) {
            XEvent xevent;
            XNextEvent(display, &xevent);
            if (xevent.xcookie.type != GenericEvent || xevent.xcookie.extension != opcode)
                continue;
            if (XGetEventData(display, &xevent.xcookie)) {
                if (xevent.xcookie.evtype == XI_RawButtonPress && report) {
                    Window rootReturn = 0, child = 0;
                    int x = 0, y = 0, wx = 0, wy = 0;
                    unsigned int buttons = 0;
                    if (XQueryPointer(display, root, &rootReturn, &child, &x, &y, &wx, &wy, &buttons))
                        report(QPoint(x, y));
                }
                XFreeEventData(display, &xevent.xcookie);
            }
        }
        fds[0].revents = fds[1].revents = 0;
        if (poll(fds, 2, -1) < 0)
            break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            if (read(wake, &count, sizeof count) < 0) {
                // Only resets the wake counter; the request itself is in the receiver.
            }
            std::function<void(QPoint)> wanted;
            bool changed = false;
            {
                std::lock_guard lock(receiver->Mutex);
                if (receiver->Quit)
                    break;
                changed = receiver->Changed;
                receiver->Changed = false;
                wanted = receiver->Wanted;
            }
            if (changed) {
                SelectPresses(display, bool(wanted));
                report = std::move(wanted);
            }
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            X11DisplayLoss::ReportBroken(display);
            break;
        }
    }
    X11DisplayLoss::CloseDisplay(display);
}

} // namespace

std::unique_ptr<PanelWindowSystem> CreateX11PanelWindowSystem()
{
    auto *x11 = X11Session::QtApplication();
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11PanelWindowSystem>(x11->connection());
}

xcb_window_t X11PanelWindowSystem::CurrentFocus() const
{
    xcb_get_input_focus_reply_t *reply
        = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    return focus;
}

bool X11PanelWindowSystem::IsOurs(xcb_window_t window) const
{
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    for (QWindow *top : QGuiApplication::topLevelWindows())
        if (top->handle() && xcb_window_t(top->winId()) == window)
            return true;
    return false;
}

xcb_void_cookie_t X11PanelWindowSystem::SendFocus(xcb_window_t window)
{
    // CurrentTime: the trigger was seen on another connection, so Qt's last event time can be older than the
    // last focus change, and the server would silently ignore the request.
    const xcb_void_cookie_t cookie
        = xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    return cookie;
}

void X11PanelWindowSystem::CheckFocus(xcb_void_cookie_t cookie)
{
    // A window that vanished meanwhile answers BadWindow or BadMatch; nothing more is to be done then.
    if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie))
        std::free(error);
}

void X11PanelWindowSystem::SetFocus(xcb_window_t window) { CheckFocus(SendFocus(window)); }

void X11PanelWindowSystem::RememberFocus()
{
    SettleRememberedFocus();
    m_focusQuery = xcb_get_input_focus(m_connection);
}

void X11PanelWindowSystem::SettleRememberedFocus() const
{
    if (!m_focusQuery)
        return;
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(m_connection, *m_focusQuery, nullptr);
    m_focusQuery.reset();
    if (!reply)
        return;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    if (!IsOurs(focus) && focus != XCB_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT)
        m_previous = focus;
}

void X11PanelWindowSystem::TakeFocus(quintptr panel)
{
    SettleFocusChange();
    m_focusChange = SendFocus(xcb_window_t(panel));
}

void X11PanelWindowSystem::SettleFocusChange()
{
    if (const std::optional<xcb_void_cookie_t> change = std::exchange(m_focusChange, std::nullopt))
        CheckFocus(*change);
}

void X11PanelWindowSystem::GiveFocusBack(quintptr panel)
{
    SettleRememberedFocus();
    SettleFocusChange();
    if (m_previous == XCB_NONE)
        return;
    const xcb_window_t focus = CurrentFocus();
    if (focus != xcb_window_t(panel) && focus != XCB_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT)
        return;
    SetFocus(m_previous);
}

bool X11PanelWindowSystem::FocusIsElsewhere(quintptr panel) const
{
    // Asked after the panel took the focus: the answer comes after the change's, in order.
    const xcb_window_t focus = CurrentFocus();
    return focus != xcb_window_t(panel) && !IsOurs(focus);
}

bool X11PanelWindowSystem::GrabKeyboard(quintptr panel)
{
    // Every key goes to the panel (owner_events false); asynchronous modes freeze neither device.
    xcb_grab_keyboard_reply_t *reply
        = xcb_grab_keyboard_reply(m_connection,
                                  xcb_grab_keyboard(m_connection, 0, xcb_window_t(panel), XCB_CURRENT_TIME,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                  nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    m_grabbed = m_grabbed || grabbed;
    return grabbed;
}

void X11PanelWindowSystem::ReleaseKeyboard()
{
    if (!m_grabbed)
        return;
    m_grabbed = false;
    xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

QList<xcb_window_t> X11PanelWindowSystem::Stacking() const
{
    QList<xcb_window_t> children;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    if (!screen)
        return children;
    xcb_query_tree_reply_t *reply
        = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screen->root), nullptr);
    if (!reply)
        return children;
    const xcb_window_t *first = xcb_query_tree_children(reply);
    children = QList<xcb_window_t>(first, first + xcb_query_tree_children_length(reply));
    std::free(reply);
    return children;
}

xcb_window_t X11PanelWindowSystem::TopLevelOf(xcb_window_t window) const
{
    // A window manager nests its frames at most a few levels deep; the bound only guards against a loop.
    for (int depth = 0; depth < 16 && window != XCB_NONE; ++depth) {
        xcb_query_tree_reply_t *reply
            = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!reply)
            return XCB_NONE;
        const bool top = reply->parent == reply->root;
        const xcb_window_t parent = reply->parent;
        std::free(reply);
        if (top)
            return window;
        window = parent;
    }
    return XCB_NONE;
}

void X11PanelWindowSystem::StackBeneath(quintptr panel, const QList<quintptr> &windows)
{
    const QList<xcb_window_t> stacking = Stacking();
    const qsizetype panelAt = stacking.indexOf(xcb_window_t(panel));
    qsizetype lowest = -1;
    for (const quintptr window : windows) {
        const qsizetype at = stacking.indexOf(TopLevelOf(xcb_window_t(window)));
        if (at >= 0 && (lowest < 0 || at < lowest))
            lowest = at;
    }
    if (panelAt < 0 || lowest < 0 || panelAt < lowest)
        return;
    const uint32_t values[] = { stacking.at(lowest), XCB_STACK_MODE_BELOW };
    const xcb_void_cookie_t cookie = xcb_configure_window_checked(
        m_connection, xcb_window_t(panel), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    // The window may have been unmapped or reparented since the listing: BadMatch, and it covers nothing then.
    if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie))
        std::free(error);
}

bool X11PanelWindowSystem::StartPressWatch()
{
    if (m_watch.joinable())
        return true;
    int opcode = 0;
    Display *display = OpenPressConnection(opcode);
    if (!display)
        return false;
    m_wake = eventfd(0, EFD_CLOEXEC);
    if (m_wake < 0) {
        X11DisplayLoss::CloseDisplay(display);
        return false;
    }
    m_watch = std::thread(WatchLoop, display, opcode, m_wake, m_receiver);
    return true;
}

void X11PanelWindowSystem::EndPressWatch()
{
    if (m_watch.joinable()) {
        {
            std::lock_guard lock(m_receiver->Mutex);
            m_receiver->Quit = true;
        }
        WakePressWatch();
        m_watch.join();
    }
    if (m_wake >= 0)
        close(m_wake);
    m_wake = -1;
}

void X11PanelWindowSystem::WakePressWatch()
{
    const std::uint64_t one = 1;
    if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0) {
        // An eventfd write fails only on counter overflow, and the thread is then awake anyway.
    }
}

void X11PanelWindowSystem::WatchPresses(std::function<void(QPoint)> pressed)
{
    StopWatchingPresses();
    if (!StartPressWatch())
        return;
    const std::shared_ptr<std::atomic<int>> generation = m_watchGeneration;
    const int current = generation->load();
    auto report = [pressed = std::move(pressed), generation, current](QPoint physical) {
        MainThread::Post([pressed, generation, current, physical] {
            if (generation->load() != current)
                return;
            const QScreen *screen = QGuiApplication::primaryScreen();
            const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
            pressed(QPoint(qRound(physical.x() / ratio), qRound(physical.y() / ratio)));
        });
    };
    {
        std::lock_guard lock(m_receiver->Mutex);
        m_receiver->Wanted = std::move(report);
        m_receiver->Changed = true;
    }
    WakePressWatch();
}

void X11PanelWindowSystem::StopWatchingPresses()
{
    ++*m_watchGeneration;
    {
        std::lock_guard lock(m_receiver->Mutex);
        if (!m_receiver->Wanted)
            return;
        m_receiver->Wanted = nullptr;
        m_receiver->Changed = true;
    }
    WakePressWatch();
}
