/*
 * Runs a minimal system tray manager on an X connection of its own. The constructor makes the host
 * window, claims the tray selection, confirms it by reading the owner back, and broadcasts a
 * MANAGER message. A Qt timer then calls Serve every PollMs ms to drain that connection and dock
 * each window that asks. IconOnScreen reads back the root-relative geometry of the last docked
 * window. The Display is used without locking, so every call must stay on the thread that runs
 * m_poll.
 */
#include "XEmbedTrayHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <initializer_list>

namespace {

// Docked icons are resized to this square, and the host strip is four of them wide and one high: a
// 96x24 host holding a 24x24 icon at 0,0.
constexpr int IconSize = 24;
// The value in data.l[1] of a tray opcode message that asks to be docked.
constexpr long RequestDock = 0;
constexpr long EmbeddedNotify = 0;
// The period of the timer that calls Serve.
constexpr int PollMs = 10;

// A 32-bit client message to `window` whose first datum is the time (CurrentTime) and the rest `data`.
void SendMessage(Display *x, Window window, const char *type, long mask, std::initializer_list<long> data)
{
    // Zeroed so that unused data slots are sent as 0; data holds five longs, so at most four items
    // fit after the time.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    int at = 1;
    for (const long datum : data)
        event.xclient.data.l[at++] = datum;
    XSendEvent(x, window, False, mask, &event);
}

}

XEmbedTrayHost::XEmbedTrayHost(const QString &display)
{
    // On failure m_host stays 0, so IsRunning reports false and no timer is started.
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!m_display)
        return;
    Display *x = m_display;
    const Window root = DefaultRootWindow(x);
    XSetWindowAttributes attributes {};
    // Override-redirect keeps a window manager from reparenting or moving the host.
    attributes.override_redirect = True;
    attributes.event_mask = SubstructureNotifyMask;
    const Window host = XCreateWindow(x, root, 0, 0, IconSize * 4, IconSize, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapWindow(x, host);
    const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(x, selection, host, CurrentTime);
    // Another tray may already own the selection; when the read-back owner differs, the window is
    // destroyed and IsRunning stays false.
    if (XGetSelectionOwner(x, selection) != host) {
        XDestroyWindow(x, host);
        return;
    }
    m_host = host;
    m_opcode = XInternAtom(x, "_NET_SYSTEM_TRAY_OPCODE", False);
    // Tray icons that started before the tray wait for this announcement.
    SendMessage(x, root, "MANAGER", StructureNotifyMask, { static_cast<long>(selection), static_cast<long>(host) });
    // Flushes the announcement now, before the event loop gets its first chance to run.
    XSync(x, False);
    connect(&m_poll, &QTimer::timeout, this, &XEmbedTrayHost::Serve);
    m_poll.start(PollMs);
}

XEmbedTrayHost::~XEmbedTrayHost()
{
    m_poll.stop();
    if (m_display)
        XCloseDisplay(m_display);
}

QRect XEmbedTrayHost::IconOnScreen() const
{
    if (!m_icon)
        return {};
    XWindowAttributes attributes;
    // A window that is not viewable, or whose attributes can't be read, reports an empty rect just
    // like having no icon.
    if (!XGetWindowAttributes(m_display, m_icon, &attributes) || attributes.map_state != IsViewable)
        return {};
    int x = 0, y = 0;
    Window child = None;
    // Converts the icon's origin to root coordinates; with the host at 0,0 the icon reports 0,0
    // and a 24x24 size.
    XTranslateCoordinates(m_display, m_icon, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

void XEmbedTrayHost::Serve()
{
    Display *x = m_display;
    // XPending reports the queued count without blocking, so each tick handles everything that has
    // arrived and then returns.
    while (XPending(x)) {
        XEvent event;
        XNextEvent(x, &event);
        // Only dock requests are acted on; every other event is dropped.
        if (event.type != ClientMessage || event.xclient.message_type != m_opcode
            || event.xclient.data.l[1] != RequestDock)
            continue;
        const Window icon = static_cast<Window>(event.xclient.data.l[2]);
        // A later request overwrites m_icon; the earlier icon stays reparented inside the host.
        m_icon = icon;
        XReparentWindow(x, icon, m_host, 0, 0);
        XResizeWindow(x, icon, IconSize, IconSize);
        // Tells the icon it is embedded, with protocol version 0 and the host as its embedder.
        SendMessage(x, icon, "_XEMBED", NoEventMask, { EmbeddedNotify, 0, static_cast<long>(m_host) });
        XMapWindow(x, icon);
        XSync(x, False);
    }
}
