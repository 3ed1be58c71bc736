#include "XEmbedTrayHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int IconSize = 24;
constexpr long RequestDock = 0;
constexpr long EmbeddedNotify = 0;
constexpr int PollMs = 10;

}

XEmbedTrayHost::XEmbedTrayHost(const QString &display)
{
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!m_display)
        return;
    Display *x = m_display;
    const Window root = DefaultRootWindow(x);
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.event_mask = SubstructureNotifyMask;
    const Window host = XCreateWindow(x, root, 0, 0, IconSize * 4, IconSize, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapWindow(x, host);
    const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(x, selection, host, CurrentTime);
    if (XGetSelectionOwner(x, selection) != host) {
        XDestroyWindow(x, host);
        return;
    }
    m_host = host;
    m_opcode = XInternAtom(x, "_NET_SYSTEM_TRAY_OPCODE", False);
    // Tray icons that started before the tray wait for this announcement.
    XEvent manager {};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(x, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(host);
    XSendEvent(x, root, False, StructureNotifyMask, &manager);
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
    if (!XGetWindowAttributes(m_display, m_icon, &attributes) || attributes.map_state != IsViewable)
        return {};
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(m_display, m_icon, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

void XEmbedTrayHost::Serve()
{
    Display *x = m_display;
    while (XPending(x)) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type != ClientMessage || event.xclient.message_type != m_opcode
            || event.xclient.data.l[1] != RequestDock)
            continue;
        const Window icon = static_cast<Window>(event.xclient.data.l[2]);
        m_icon = icon;
        XReparentWindow(x, icon, m_host, 0, 0);
        XResizeWindow(x, icon, IconSize, IconSize);
        XEvent embedded {};
        embedded.xclient.type = ClientMessage;
        embedded.xclient.window = icon;
        embedded.xclient.message_type = XInternAtom(x, "_XEMBED", False);
        embedded.xclient.format = 32;
        embedded.xclient.data.l[0] = CurrentTime;
        embedded.xclient.data.l[1] = EmbeddedNotify;
        embedded.xclient.data.l[3] = static_cast<long>(m_host);
        XSendEvent(x, icon, False, NoEventMask, &embedded);
        XMapWindow(x, icon);
        XSync(x, False);
    }
}
