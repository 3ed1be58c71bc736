#pragma once

// Questions about the X11 session that must be answered before Qt connects to it.
namespace X11Session {

// True when $DISPLAY names a display that accepts a connection and answers a request. Qt's xcb plugin aborts
// instead. Waits as long as the server takes: bound it from outside.
bool CanOpenDisplay();

// True when a client owns the _NET_WM_CM_S<screen> selection of $DISPLAY's default screen.
bool HasCompositingManager();

}
