/*
 * Answers questions about the X11 session and reaches Qt's own X11 interface. CanOpenDisplay and
 * HasCompositingManager each open a short xcb connection of their own and close it before
 * returning, so neither depends on Qt being connected.
 */
#include "platform/x11/X11Session.h"

#include "platform/x11/X11DisplayLoss.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace X11Session {

QNativeInterface::QX11Application *QtApplication()
{
    // qGuiApp casts whatever application object there is; a QCoreApplication is no QGuiApplication.
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

bool QtOnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool CanOpenDisplay()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    // xcb_connect can hand back a connection already in an error state; that case counts as a
    // failure, and the connection is still disconnected below.
    xcb_connection_t *connection = xcb_connect(display, nullptr);
    bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (ok) {
        // The setup answer alone does not show that the server serves requests.
        xcb_get_input_focus_reply_t *reply
            = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        ok = reply != nullptr;
        std::free(reply);
    }
    if (connection)
        xcb_disconnect(connection);
    return ok;
}

bool HasCompositingManager()
{
    int screen = 0;
    // A null name makes xcb read $DISPLAY itself and report its default screen number, which names
    // the selection: screen 0 gives "_NET_WM_CM_S0".
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (!connection || xcb_connection_has_error(connection) != 0) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    bool owned = false;
    // With only_if_exists set, no atom is created; XCB_ATOM_NONE means no client ever named the
    // selection, so it has no owner.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t *owner
            = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
    }
    std::free(atom);
    X11DisplayLoss::CheckConnection(connection);
    xcb_disconnect(connection);
    return owned;
}

}
