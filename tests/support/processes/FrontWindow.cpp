/*
 * Opens its own X connection, creates and maps a plain window, gives it the input focus, and
 * records the key events it receives, timed by a clock started at construction. FocusOnceFramed
 * asks the window manager for focus once it has reparented and remapped the window.
 * TakeFocusBackWhenLost starts a second connection and thread that answer focus losses. The
 * destructor wakes that thread through an eventfd and joins it before closing the main connection.
 */
#include "FrontWindow.h"

#include <QDeadlineTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

FrontWindow::FrontWindow(const QRect &geometry)
    : m_display(XOpenDisplay(nullptr))
{
    m_clock.start();
    // Without a display nothing is created; Ok reports false, and calls other than Ok and Now
    // assume a display.
    if (!m_display)
        return;
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), geometry.x(), geometry.y(),
                                   unsigned(geometry.width()), unsigned(geometry.height()), 0, 0, 0xffffff);
    XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(m_display, m_window);
    // Made before any window manager runs, so the map happens at once; see FocusOnceFramed.
    XEvent event;
    // XWindowEvent blocks, taking this window's structure events until the MapNotify arrives.
    do
        XWindowEvent(m_display, m_window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    // XSync makes the map and the focus request reach the server before the constructor returns.
    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

FrontWindow::~FrontWindow()
{
    // The write wakes the thread's poll, so it leaves its loop and closes its own connection
    // before join returns.
    if (m_thief.joinable()) {
        const std::uint64_t one = 1;
        if (write(m_wake, &one, sizeof one) < 0) {
            // The thread also ends when its connection fails; nothing else to do.
        }
        m_thief.join();
        close(m_wake);
    }
    if (m_display)
        XCloseDisplay(m_display);
}

bool FrontWindow::FocusOnceFramed(int deadlineMs)
{
    QDeadlineTimer deadline(deadlineMs);
    bool reparented = false;
    while (!deadline.hasExpired()) {
        XEvent event;
        // Drains queued structure events. A ReparentNotify records whether the window now sits in
        // a frame, and a reparent back to the root clears that, so only a MapNotify after framing
        // counts.
        while (XCheckWindowEvent(m_display, m_window, StructureNotifyMask, &event)) {
            if (event.type == ReparentNotify)
                reparented = event.xreparent.parent != DefaultRootWindow(m_display);
            else if (event.type == MapNotify && reparented) {
                // Asked of the window manager as a pager would; a focus given before the frame maps would fail.
                XEvent activate {};
                activate.xclient.type = ClientMessage;
                activate.xclient.window = m_window;
                activate.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
                activate.xclient.format = 32;
                // A first data value of 2 is the EWMH source indication for a pager.
                activate.xclient.data.l[0] = 2;
                activate.xclient.data.l[1] = CurrentTime;
                XSendEvent(m_display, DefaultRootWindow(m_display), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &activate);
                XSync(m_display, False);
                return true;
            }
        }
        pollfd fd { ConnectionNumber(m_display), POLLIN, 0 };
        // Sleeps until the connection has input or the deadline passes, using at least 1 ms so a
        // nearly expired deadline does not give a zero timeout.
        poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

unsigned long FrontWindow::Focus() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

unsigned long FrontWindow::ActiveWindow() const
{
    const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    unsigned long window = 0;
    // Reads one format-32 WINDOW value from the root, which Xlib returns as an unsigned long; any
    // other type, format or count leaves 0.
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data)
            == Success
        && data && count == 1 && format == 32)
        window = reinterpret_cast<unsigned long *>(data)[0];
    if (data)
        XFree(data);
    return window;
}

std::vector<unsigned long> FrontWindow::Stacking() const
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    std::vector<unsigned long> stacking;
    // The children are copied out before the Xlib array is freed.
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        stacking.assign(children, children + count);
        XFree(children);
    }
    return stacking;
}

void FrontWindow::Key(unsigned long keysym)
{
    // Press and release are sent with no gap between them, and XSync makes both reach the server
    // before returning.
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XSync(m_display, False);
}

const std::vector<FrontWindow::KeyEvent> &FrontWindow::Events()
{
    // XSync first queues events from requests already sent. Non-key events are dropped, and
    // m_events keeps growing across calls.
    XSync(m_display, False);
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == KeyPress || event.type == KeyRelease)
            m_events.push_back({ event.type, event.xkey.keycode, event.xkey.state, m_clock.elapsed() });
    }
    return m_events;
}

int FrontWindow::Count(int type, unsigned long keysym)
{
    const unsigned code = XKeysymToKeycode(m_display, keysym);
    int count = 0;
    for (const KeyEvent &event : Events())
        count += event.type == type && event.keycode == code;
    return count;
}

void FrontWindow::TakeFocusBackWhenLost()
{
    // A second call, or a missing display, does nothing, so there is at most one thread.
    if (m_thief.joinable() || !m_display)
        return;
    m_wake = eventfd(0, EFD_CLOEXEC);
    Display *display = XOpenDisplay(DisplayString(m_display));
    if (!display || m_wake < 0) {
        if (display)
            XCloseDisplay(display);
        return;
    }
    // Selected before returning, so a focus change right after this call is seen.
    XSelectInput(display, m_window, FocusChangeMask);
    XSync(display, False);
    // The thread uses only its own connection, plus m_window and m_wake, which stay fixed while it
    // runs.
    m_thief = std::thread([this, display] {
        pollfd fds[2] = { { ConnectionNumber(display), POLLIN, 0 }, { m_wake, POLLIN, 0 } };
        while (true) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                // Grabs move the focus only for their while; a window manager answers real changes only.
                if (event.type == FocusOut && event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior
                    && event.xfocus.detail != NotifyPointer) {
                    XSetInputFocus(display, m_window, RevertToParent, CurrentTime);
                    XFlush(display);
                }
            }
            fds[0].revents = fds[1].revents = 0;
            // Leaves the loop on a poll error, on a wake from the destructor, or when the X
            // connection reports an error or hangup.
            if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) || (fds[0].revents & (POLLERR | POLLHUP)))
                break;
        }
        XCloseDisplay(display);
    });
}
