// A plain Xlib client that prints one line per input event its window receives, so tests see exactly what an
// application under the pointer got. Usage: tavrenk_x11_recorder [--rect X,Y,W,H] [--xi2 master|all]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// A window manager may make a request fail (focus on a window it is reparenting); the recorder carries on.
int ReportError(Display *, XErrorEvent *error)
{
    // Prints the error code and the request's major opcode and returns 0, so Xlib does not end the
    // process.
    std::printf("x-error code=%d request=%d\n", error->error_code, error->request_code);
    return 0;
}
}

int main(int argc, char **argv)
{
    // Installed before connecting, so errors from the very first requests are reported too.
    XSetErrorHandler(&ReportError);
    int x = 0, y = 0, width = 0, height = 0;
    const char *xi2 = nullptr;
    for (int i = 1; i < argc; ++i) {
        // A malformed --rect leaves the unread fields at 0: "10,20" gives width 0 and so a
        // full-screen window.
        if (!std::strcmp(argv[i], "--rect") && i + 1 < argc)
            std::sscanf(argv[++i], "%d,%d,%d,%d", &x, &y, &width, &height);
        else if (!std::strcmp(argv[i], "--xi2") && i + 1 < argc)
            xi2 = argv[++i];
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    if (width <= 0 || height <= 0) {
        width = DisplayWidth(display, screen);
        height = DisplayHeight(display, screen);
    }
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, WhitePixel(display, screen));
    // StructureNotifyMask supplies the MapNotify and ReparentNotify handled below; the rest are
    // the input events recorded.
    XSelectInput(display, window,
                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask
                     | EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask);
    XStoreName(display, window, "recorder");
    int xiOpcode = -1;
    // Only XI2 motion is selected; "all" asks for every device including slaves, any other value
    // for master devices only. Without the extension only core events arrive, and xiOpcode stays
    // -1 so no generic event matches.
    if (xi2) {
        int event = 0, error = 0, major = 2, minor = 2;
        if (XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error)
            && XIQueryVersion(display, &major, &minor) == Success) {
            unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(mask, XI_Motion);
            XIEventMask eventMask { std::strcmp(xi2, "all") == 0 ? XIAllDevices : XIAllMasterDevices,
                                    static_cast<int>(sizeof mask), mask };
            XISelectEvents(display, window, &eventMask, 1);
        }
    }
    XMapWindow(display, window);
    // Line buffering sends each event line to the test as it is printed, without a flush per line.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool ready = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapNotify:
            // The first map gives the window focus and syncs before printing ready, so keys can
            // reach it from then on; later maps, as after a window manager reparents, print
            // mapped.
            if (!ready) {
                ready = true;
                XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
                XSync(display, False);
                std::printf("ready 0x%lx\n", window);
            } else
                std::printf("mapped\n");
            break;
        case ReparentNotify:
            // A window manager taking the window over unmaps, reparents and maps it again.
            std::printf("reparented 0x%lx\n", event.xreparent.parent);
            break;
        case ButtonPress:
        case ButtonRelease:
            // Root coordinates make lines comparable with screen positions wherever the window
            // sits; send=1 marks an event sent with XSendEvent rather than produced by the server.
            std::printf("%s b=%u x=%d y=%d state=0x%x time=%lu send=%d\n",
                        event.type == ButtonPress ? "press" : "release", event.xbutton.button, event.xbutton.x_root,
                        event.xbutton.y_root, event.xbutton.state, event.xbutton.time,
                        event.xbutton.send_event ? 1 : 0);
            break;
        case MotionNotify:
            std::printf("motion x=%d y=%d state=0x%x time=%lu send=%d\n", event.xmotion.x_root, event.xmotion.y_root,
                        event.xmotion.state, event.xmotion.time, event.xmotion.send_event ? 1 : 0);
            break;
        case KeyPress:
        case KeyRelease: {
            // Index 0 is the unshifted keysym, so modifiers show only in state; an unnamed keysym
            // prints "?".
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            const char *name = XKeysymToString(keysym);
            std::printf("%s keysym=%s state=0x%x time=%lu send=%d\n",
                        event.type == KeyPress ? "key-press" : "key-release", name ? name : "?", event.xkey.state,
                        event.xkey.time, event.xkey.send_event ? 1 : 0);
            break;
        }
        case EnterNotify:
        case LeaveNotify:
            // mode separates ordinary crossings (0) from those caused by a grab (1) or ungrab (2).
            std::printf("%s mode=%d x=%d y=%d\n", event.type == EnterNotify ? "enter" : "leave", event.xcrossing.mode,
                        event.xcrossing.x_root, event.xcrossing.y_root);
            break;
        case FocusIn:
        case FocusOut:
            std::printf("%s mode=%d\n", event.type == FocusIn ? "focus-in" : "focus-out", event.xfocus.mode);
            break;
        case GenericEvent:
            // Only cookies from XInput whose data could be fetched are read, and their data is
            // freed once printed.
            if (event.xcookie.extension == xiOpcode && XGetEventData(display, &event.xcookie)) {
                const auto *device = static_cast<const XIDeviceEvent *>(event.xcookie.data);
                if (event.xcookie.evtype == XI_Motion)
                    std::printf("xi-motion device=%d x=%.0f y=%.0f\n", device->deviceid, device->root_x,
                                device->root_y);
                XFreeEventData(display, &event.xcookie);
            }
            break;
        default: break;
        }
    }
}
