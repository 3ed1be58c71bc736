#include "platform/x11/X11Session.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace X11Session {

bool CanOpenDisplay()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    xcb_connection_t *connection = xcb_connect(display, nullptr);
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return ok;
}

}
