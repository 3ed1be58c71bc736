/*
 * Decides whether the mouse triggers can work. It refuses a Wayland session, then needs DISPLAY
 * set, a display that opens, XTest, and XInput at 2.2 or later. IsProcessTrusted runs that check
 * once per process and reuses the answer.
 */
#include "platform/x11/X11Accessibility.h"

#include "platform/Logging.h"
#include "platform/x11/X11DisplayLoss.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

X11Accessibility &X11Accessibility::Instance()
{
    static X11Accessibility instance;
    return instance;
}

bool X11Accessibility::CheckSession()
{
    const char *sessionType = std::getenv("XDG_SESSION_TYPE");
    const char *waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    // Either sign is enough: WAYLAND_DISPLAY alone marks XWayland even when XDG_SESSION_TYPE is
    // unset.
    if ((sessionType && std::strcmp(sessionType, "wayland") == 0) || (waylandDisplay && *waylandDisplay)) {
        qCWarning(lcX11) << "This is a Wayland session; the mouse triggers and the keyboard shortcut are off";
        return false;
    }
    const char *name = std::getenv("DISPLAY");
    // No X display named: false, without a log line.
    if (!name || !*name)
        return false;
    Display *display = X11DisplayLoss::OpenDisplay();
    if (!display) {
        qCWarning(lcX11) << "The X display could not be opened; the mouse triggers are off";
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0, opcode = 0;
    bool trusted = XTestQueryExtension(display, &event, &error, &major, &minor);
    if (!trusted) {
        qCWarning(lcX11) << "The X display offers no XTest; the mouse triggers are off";
    } else {
        // Reset so that a failure of either XInput step below leaves false.
        trusted = false;
        if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
            // XIQueryVersion reads these as the version the client supports and overwrites them
            // with the server's; a server answering 2.1 fails the test.
            major = 2;
            minor = 2;
            trusted = XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2));
        }
        if (!trusted)
            qCWarning(lcX11) << "The X display offers no XInput 2.2; the mouse triggers are off";
    }
    // Opened only to probe; closed on every path that got this far.
    X11DisplayLoss::CloseDisplay(display);
    return trusted;
}

bool X11Accessibility::IsProcessTrusted()
{
    static std::once_flag once;
    static bool trusted = false;
    // call_once makes concurrent first callers wait for the single check; a later change of the
    // environment is not seen.
    std::call_once(once, [] { trusted = CheckSession(); });
    return trusted;
}
