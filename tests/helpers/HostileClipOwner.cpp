// Clipboard owners that a well-behaved reader must survive (plain Xlib, no toolkit).
//   hostile_clip_owner silent
//     takes CLIPBOARD, never answers a request (TARGETS included), and takes it again every second. Prints
//     "ready" once it owns it.
//   hostile_clip_owner incr BYTES
//     offers UTF8_STRING text of BYTES bytes, always by INCR in 256 KiB pieces, generated as they go, and
//     announces only the first piece's size. When a
//     transfer stops before its end (the requestor went away, or deleted no piece for 2 s) it prints
//     "stopped SENT" with the bytes sent so far; a finished one prints "finished SENT".
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long Piece = 256 * 1024;

int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

bool WaitForEvent(Display *display, int timeoutMs)
{
    if (XPending(display))
        return true;
    const int fd = ConnectionNumber(display);
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval timeout { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    return select(fd + 1, &fds, nullptr, nullptr, &timeout) > 0 && XPending(display);
}

void Notify(Display *display, const XSelectionRequestEvent &request, Atom property)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
}

struct Transfer
{
    Window Requestor = None;
    Atom Property = None;
    long Sent = 0;
    std::chrono::steady_clock::time_point LastDelete;
};

}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    const long total = mode == "incr" && argc > 2 ? std::atol(argv[2]) : 0;
    if (mode != "silent" && !(mode == "incr" && total > 0))
        return 2;

    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    XSetErrorHandler(IgnoreErrors);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);

    const auto take = [&] {
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);
        return XGetSelectionOwner(display, clipboard) == window;
    };
    if (!take())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    const std::vector<char> piece(Piece, 'x');
    Transfer transfer;
    auto lastTake = std::chrono::steady_clock::now();
    for (;;) {
        if (mode == "silent") {
            if (std::chrono::steady_clock::now() - lastTake >= std::chrono::seconds(1)) {
                take();
                lastTake = std::chrono::steady_clock::now();
            }
        } else if (transfer.Requestor != None
                   && std::chrono::steady_clock::now() - transfer.LastDelete > std::chrono::seconds(2)) {
            std::printf("stopped %ld\n", transfer.Sent);
            std::fflush(stdout);
            transfer = {};
        }
        if (!WaitForEvent(display, 100))
            continue;
        XEvent event;
        XNextEvent(display, &event);
        if (mode == "silent")
            continue;
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent &request = event.xselectionrequest;
            const Atom property = request.property == None ? request.target : request.property;
            if (request.target == targets) {
                const Atom offered[] = { targets, utf8 };
                XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(offered), 2);
                Notify(display, request, property);
            } else if (request.target == utf8 && transfer.Requestor == None) {
                XSelectInput(display, request.requestor, PropertyChangeMask | StructureNotifyMask);
                // A lower bound, as INCR allows: the reader learns the size only while the text arrives.
                const long size = std::min(Piece, total);
                XChangeProperty(display, request.requestor, property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(&size), 1);
                Notify(display, request, property);
                transfer = { request.requestor, property, 0, std::chrono::steady_clock::now() };
            } else {
                Notify(display, request, None);
            }
            XFlush(display);
        } else if (event.type == PropertyNotify && event.xproperty.window == transfer.Requestor
                   && event.xproperty.atom == transfer.Property && event.xproperty.state == PropertyDelete) {
            transfer.LastDelete = std::chrono::steady_clock::now();
            const long length = std::min(Piece, total - transfer.Sent);
            XChangeProperty(display, transfer.Requestor, transfer.Property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(piece.data()), int(length));
            XFlush(display);
            if (length == 0) {
                std::printf("finished %ld\n", transfer.Sent);
                std::fflush(stdout);
                transfer = {};
            } else {
                transfer.Sent += length;
            }
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == transfer.Requestor) {
            std::printf("stopped %ld\n", transfer.Sent);
            std::fflush(stdout);
            transfer = {};
        }
    }
}
