#pragma once

#include <functional>

// Xlib stays out of this header: its macros break Qt headers included after it.
struct _XDisplay;
struct xcb_connection_t;

// Where a broken X connection becomes a report to DisplayLoss instead of the end of the process on whichever
// thread met it. Left alone, Xlib's I/O error handling (Qt's handler, then Xlib's default) and Qt's xcb plugin
// call exit() there, which runs static destructors under running threads.
namespace X11DisplayLoss {

// GUI thread, once the application is connected: takes over Xlib's I/O error handler from Qt and watches Qt's own
// connection. Once.
void Install();

// A connection of the program's own to $DISPLAY; null when it cannot be opened. When it breaks, the loss is
// reported and Xlib carries on with it dead (every call fails at once). `lost` then runs on the thread that met
// the break, with the display locked: it may only note the fact.
_XDisplay *OpenDisplay(std::function<void()> lost = {});
// For a connection from OpenDisplay whose socket its owner found hung up before Xlib did: reports the loss.
void ReportBroken(_XDisplay *display);
// Closes a connection from OpenDisplay. A broken one is only forgotten: Xlib cannot close it cleanly.
void CloseDisplay(_XDisplay *display);

// For an xcb connection of the program's own that worked: reports the loss when it has broken since.
void CheckConnection(xcb_connection_t *connection);

// Tests, which have no Qt connection to X: `connection` stands for it (none: none).
void WatchConnectionForTesting(xcb_connection_t *connection);

}
