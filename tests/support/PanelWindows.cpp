/*
 * Asks the X server directly about the children of the root window. It reads a property holding
 * one value and picks a process's largest viewable window by its _NET_WM_PID. It also walks up
 * from a window to its child of the root and lists the windows stacked above one that overlap it.
 * GoneWindowsIgnored swaps in an error handler that answers 0, so requests on windows that have
 * vanished fail without ending the process.
 */
#include "PanelWindows.h"

#include <X11/Xlib.h>

namespace {

// Returning 0 lets Xlib carry on after the error.
int IgnoreGoneWindows(Display *, XErrorEvent *) { return 0; }

}

namespace PanelWindows {

std::optional<long> CardinalProperty(Display *display, unsigned long window, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    // Asks for one 32-bit unit from offset 0 without deleting the property; a missing property
    // leaves data null and gives none.
    if (XGetWindowProperty(display, window, atom, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data)
            != Success
        || !data) {
        return std::nullopt;
    }
    std::optional<long> value;
    // Xlib hands format-32 data as an array of long, so a long is read here.
    if (count == 1 && format == 32)
        value = *reinterpret_cast<long *>(data);
    XFree(data);
    return value;
}

std::optional<QRect> LargestWindow(Display *display, long pid, bool unmanagedOnly)
{
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are examined.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<QRect> best;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable
            || (unmanagedOnly && !attributes.override_redirect)
            || CardinalProperty(display, children[i], "_NET_WM_PID") != pid)
            continue;
        const QRect frame(attributes.x, attributes.y, attributes.width, attributes.height);
        // Only a strictly larger area replaces the best, so among equal areas the first one listed
        // (lowest in stacking) stays.
        if (!best || frame.width() * frame.height() > best->width() * best->height())
            best = frame;
    }
    if (children)
        XFree(children);
    return best;
}

std::optional<QRect> Frame(Display *display, long pid) { return LargestWindow(display, pid, true); }

unsigned long TopLevelOf(Display *display, unsigned long window)
{
    for (;;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        // Follows parent links until the parent is the root; a failed query, as for a gone window,
        // ends the walk with None.
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
}

QRect ViewableGeometry(Display *display, unsigned long topLevel)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, topLevel, &attributes) || attributes.map_state != IsViewable)
        return {};
    const int border = attributes.border_width;
    // Width and height exclude the border, while x and y are its outer corner. A 100×50 window
    // with border 2 gives 104×54.
    return QRect(attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border);
}

QList<unsigned long> WindowsCovering(Display *display, unsigned long topLevel)
{
    QList<unsigned long> covering;
    const QRect frame = ViewableGeometry(display, topLevel);
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (frame.isEmpty() || !XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return covering;
    bool above = false;
    // Bottom to top: everything after the window is stacked above it.
    for (unsigned int i = 0; i < count; ++i) {
        // The window itself is not listed; if it is not a child of the root, nothing is.
        if (children[i] == topLevel) {
            above = true;
            continue;
        }
        // An input-only window counts too: it takes the clicks meant for the window beneath.
        if (above && ViewableGeometry(display, children[i]).intersects(frame))
            covering.append(children[i]);
    }
    if (children)
        XFree(children);
    return covering;
}

GoneWindowsIgnored::GoneWindowsIgnored()
    : m_previous(reinterpret_cast<void *>(XSetErrorHandler(IgnoreGoneWindows)))
{
}

// Puts back whatever handler was installed before this object was made.
GoneWindowsIgnored::~GoneWindowsIgnored() { XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previous)); }

}
