#pragma once

// The X11 implementations of the platform layer's facilities, and the start-up's questions about the X display.
// Start-up code alone includes this: everything else reaches X11 through the facilities.
namespace X11Platform {

// Before Qt connects: true when $DISPLAY names a display that accepts a connection and answers a request. Waits
// as long as the server takes: bound it from outside.
bool CanOpenDisplay();

// Gives every facility that has an X11 implementation that implementation: the event tap, the hot key, the
// accessibility answer, the keystrokes, the pasteboard, the screen copy, the compositor check, the window focus
// and the panel's window system. Each is made on first use, and where it needs Qt's own X connection it steps
// aside while Qt runs on another platform (offscreen). Once, before any of them is used.
void Install();

// GUI thread, once the application is connected to the display: a broken X connection ends the program through
// DisplayLoss instead of the X libraries' exit() (see X11DisplayLoss::Install).
void WatchDisplayLoss();

}
