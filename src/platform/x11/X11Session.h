#pragma once

// Questions about the X11 session that must be answered before Qt connects to it.
namespace X11Session {

// True when $DISPLAY names a display that accepts a connection. Qt's xcb plugin aborts instead.
bool CanOpenDisplay();

}
