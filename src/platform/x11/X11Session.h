#pragma once

namespace QNativeInterface {
struct QX11Application;
}

// Questions about the X11 session that must be answered before Qt connects to it, and Qt's own connection.
namespace X11Session {

// Qt's X11 interface; null unless the application is a QGuiApplication on the xcb platform (a QCoreApplication
// or the offscreen platform has none). Any thread.
QNativeInterface::QX11Application *QtApplication();

// True when Qt shows the windows on X11 (its xcb platform): what works on Qt's own X connection, or on the X
// session Qt shows the windows in, has something to work on.
bool QtOnX11();

// True when $DISPLAY names a display that accepts a connection and answers a request. Qt's xcb plugin aborts
// instead. Waits as long as the server takes: bound it from outside.
bool CanOpenDisplay();

// True when a client owns the _NET_WM_CM_S<screen> selection of $DISPLAY's default screen.
bool HasCompositingManager();

}
