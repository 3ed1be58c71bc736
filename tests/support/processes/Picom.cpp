#include "Picom.h"

#include "LineProcess.h"
#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

// The Composite extension's requests, sent by their numbers: the tests build without its client library.
constexpr std::uint8_t CompositeQueryVersion = 0;
constexpr std::uint8_t CompositeGetOverlayWindow = 7;
constexpr std::uint8_t CompositeReleaseOverlayWindow = 8;

// Sends a Composite request made of its header and these 32-bit words; returns its sequence number (0 on failure).
unsigned int SendComposite(xcb_connection_t *connection, std::uint8_t major, std::uint8_t minor,
                           std::initializer_list<std::uint32_t> words, bool replies)
{
    std::uint8_t request[4 + 4 * 2] = { 0, minor };
    std::size_t size = 4;
    for (const std::uint32_t word : words) {
        std::memcpy(request + size, &word, sizeof word);
        size += sizeof word;
    }
    // xcb writes the two entries before the request's own.
    iovec parts[3] = { {}, {}, { request, size } };
    const xcb_protocol_request_t protocol { 1, nullptr, major, std::uint8_t(replies ? 0 : 1) };
    return xcb_send_request(connection, replies ? XCB_REQUEST_CHECKED : 0, parts + 2, &protocol);
}

// Whether a click now would reach a window rather than the composite overlay. picom draws on that overlay, which
// the X server puts above every window: it takes every click until picom lets them pass, a moment after it has
// taken the compositing selection. Asking for the overlay makes it when nobody holds it yet, and letting it go
// again ends it then, so it counts only once picom holds it too.
bool OverlayLetsClicksThrough(Display *display)
{
    xcb_connection_t *connection = XGetXCBConnection(display);
    xcb_query_extension_reply_t *extension = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, std::strlen("Composite"), "Composite"), nullptr);
    if (!extension)
        return false;
    const std::uint8_t major = extension->major_opcode;
    const bool present = extension->present;
    std::free(extension);
    if (!present)
        return true;
    const xcb_window_t root = DefaultRootWindow(display);
    if (void *version = xcb_wait_for_reply(
            connection, SendComposite(connection, major, CompositeQueryVersion, { 0, 4 }, true), nullptr))
        std::free(version);
    void *reply = xcb_wait_for_reply(
        connection, SendComposite(connection, major, CompositeGetOverlayWindow, { root }, true), nullptr);
    if (!reply)
        return false;
    std::uint32_t overlay = 0;
    std::memcpy(&overlay, static_cast<const std::uint8_t *>(reply) + 8, sizeof overlay);
    std::free(reply);
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    const bool passes
        = XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask) && child != overlay;
    SendComposite(connection, major, CompositeReleaseOverlayWindow, { root }, false);
    xcb_flush(connection);
    return passes;
}

}

namespace Picom {

bool Runs(Display *display)
{
    return XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
}

bool Start(LineProcess &compositor, Display *display)
{
    std::map<std::string, std::string> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &name : system.keys())
        environment[name.toStdString()] = system.value(name).toStdString();
    return compositor.Start(QStringLiteral("picom"),
                            { QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--config"),
                              QStringLiteral("/dev/null") },
                            environment)
        && WaitUntil([&] { return Runs(display) && OverlayLetsClicksThrough(display); }, 10s);
}

QImage SettledScreen()
{
    QImage current;
    QElapsedTimer unchanged;
    WaitUntil(
        [&] {
            const QImage next = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            if (next != current) {
                current = next;
                unchanged.start();
            }
            return unchanged.elapsed() >= 150;
        },
        5s);
    return current;
}

void OnBothDesktops(Display *display, const std::function<void(bool composited)> &body)
{
    LineProcess compositor;
    for (const bool composited : { false, true }) {
        SCOPED_TRACE(composited ? "with picom" : "openbox alone");
        if (composited) {
            ASSERT_TRUE(Start(compositor, display));
        }
        body(composited);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    compositor.Stop();
}

}
