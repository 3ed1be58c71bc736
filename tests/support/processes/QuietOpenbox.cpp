/*
 * Starts openbox through LineProcess with the tests' rc file, then checks that it is ready over
 * its own X connection. It first waits for the _NET_SUPPORTING_WM_CHECK property on the root
 * window, then for a probe window to be reparented into a frame. The string overload builds a
 * small environment and forwards to the map overload. The map overload opens the connection, runs
 * both waits with the full deadline each, and closes the connection whatever the outcome.
 */
#include "QuietOpenbox.h"

#include "WaitUntil.h"

#include <X11/Xlib.h>

#include <map>
#include <string>

bool QuietOpenbox::Announced(Display *connection)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False);
    // Reads one word of the property; any value counts, and a missing property leaves count at 0.
    const bool found = XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False,
                                          AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && count > 0;
    if (data)
        XFree(data);
    return found;
}

bool QuietOpenbox::Start(const QString &display, std::chrono::milliseconds deadline)
{
    std::map<std::string, std::string> environment;
    // Only these variables are passed on, so the rest of this process's environment does not reach
    // openbox.
    for (const char *name :
         { "PATH", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
        if (qEnvironmentVariableIsSet(name))
            environment[name] = qgetenv(name).toStdString();
    }
    environment["DISPLAY"] = display.toStdString();
    return Start(environment, deadline);
}

bool QuietOpenbox::Start(const std::map<std::string, std::string> &environment, std::chrono::milliseconds deadline)
{
    const auto display = environment.find("DISPLAY");
    // Without DISPLAY there is no server to check, so openbox is not started at all.
    if (display == environment.end())
        return false;
    Display *connection = XOpenDisplay(display->second.c_str());
    if (!connection)
        return false;
    // The && chain stops at the first failure; each wait gets the whole deadline, so the call can
    // take up to twice it.
    const bool started = m_process.Start(QStringLiteral("openbox"),
                                         { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                                           QStringLiteral(TAVRENK_SOURCE_DIR "/tests/e2e/openbox-rc.xml") },
                                         environment)
        && WaitUntil([&] { return Announced(connection); }, deadline)
        && WaitUntil([&] { return FramesAWindow(connection); }, deadline);
    XCloseDisplay(connection);
    return started;
}

bool QuietOpenbox::FramesAWindow(Display *connection)
{
    // openbox announces itself before its event loop runs; a window mapped in between may never be managed.
    // A probe window that it frames shows that the loop runs.
    const Window probe = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(connection, probe);
    XSync(connection, False);
    const bool framed = WaitUntil(
        [&] {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(connection, probe, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            // An unmanaged window's parent is the root; once openbox frames it, its parent is the
            // frame window.
            return parent != root;
        },
        std::chrono::seconds(2));
    // The probe is destroyed and synced so that it does not remain on the screen during the test.
    XDestroyWindow(connection, probe);
    XSync(connection, False);
    return framed;
}
