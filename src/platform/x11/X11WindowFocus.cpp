/*
 * Finds the window in front that belongs to another program, and asks for a window to become
 * active. Each call opens its own short connection through Connection, which finds the default
 * screen's root and disconnects when destroyed. Under an EWMH window manager both calls go through
 * _NET_ACTIVE_WINDOW. Otherwise they use the core input focus. Connection's helpers intern atoms,
 * read one 32-bit property value and read the server's current time.
 */
#include "platform/x11/X11WindowFocus.h"

#include "platform/x11/X11DisplayLoss.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// One xcb connection for the length of a single call; not copyable, since its destructor
// disconnects the handle it owns.
struct Connection
{
    xcb_connection_t *Handle = nullptr;
    xcb_window_t Root = XCB_WINDOW_NONE;
    // Accepted by the server: a connection refused is no news of the display, one broken since is.
    bool Connected = false;

    Connection()
    {
        int screenNumber = 0;
        Handle = xcb_connect(nullptr, &screenNumber);
        if (!Handle || xcb_connection_has_error(Handle) != 0)
            return;
        Connected = true;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(Handle));
        // If the screen number runs past the listed screens, Root stays XCB_WINDOW_NONE and Ok()
        // turns false.
        for (int i = 0; it.rem && i < screenNumber; ++i)
            xcb_screen_next(&it);
        if (it.rem)
            Root = it.data->root;
    }
    ~Connection()
    {
        if (Connected)
            X11DisplayLoss::CheckConnection(Handle);
        if (Handle)
            xcb_disconnect(Handle);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // A connection whose root window was not found is as unusable as a broken one.
    bool Ok() const { return Handle && xcb_connection_has_error(Handle) == 0 && Root != XCB_WINDOW_NONE; }

    xcb_atom_t Atom(const char *name) const
    {
        // only_if_exists is 0, so a missing name is created; XCB_ATOM_NONE comes back only when
        // the request fails.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(Handle, xcb_intern_atom(Handle, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // The first 32-bit value of a property, or nothing.
    bool Card32Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t &value) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(Handle, xcb_get_property(Handle, 0, window, property, type, 0, 1), nullptr),
            &std::free);
        // A missing property, one of another type or one of 8- or 16-bit units comes back with no
        // 4-byte value, so it is refused here.
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return false;
        std::memcpy(&value, xcb_get_property_value(reply.get()), 4);
        return true;
    }

    // An EWMH window manager names its check window on the root, and the check window names itself.
    bool HasEwmhManager() const
    {
        const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
        std::uint32_t window = 0;
        std::uint32_t self = 0;
        // A check window left behind by a window manager that has exited fails the second read,
        // because a vanished window has no property.
        return check != XCB_ATOM_NONE && Card32Property(Root, check, XCB_ATOM_WINDOW, window) && window != 0
            && Card32Property(window, check, XCB_ATOM_WINDOW, self) && self == window;
    }

    // The server's current time, read from the notice of a property change on a window made for it.
    xcb_timestamp_t ServerTime() const
    {
        const xcb_window_t window = xcb_generate_id(Handle);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A 1×1 input-only window just off screen that reports its own property changes, so
        // nothing shows and no other client is disturbed.
        xcb_create_window(Handle, 0, window, Root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &mask);
        // Appending zero bytes is still a property change, and its PropertyNotify carries the
        // server's timestamp.
        xcb_change_property(Handle, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(Handle);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        // Waits for the event and drops any other event before it; if the connection breaks, the
        // loop ends and XCB_CURRENT_TIME is returned.
        while (xcb_generic_event_t *event = xcb_wait_for_event(Handle)) {
            // 0x7f clears the bit that marks an event sent by a client.
            const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (found)
                time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            std::free(event);
            if (found)
                break;
        }
        xcb_destroy_window(Handle, window);
        return time;
    }

    // The child of the root that holds `window`.
    xcb_window_t TopLevelOf(xcb_window_t window) const
    {
        // At most 64 levels; a deeper chain, or a query that fails, gives no window.
        for (int depth = 0; window != XCB_WINDOW_NONE && depth < 64; ++depth) {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(Handle, xcb_query_tree(Handle, window), nullptr), &std::free);
            if (!tree)
                return XCB_WINDOW_NONE;
            // A parent of XCB_WINDOW_NONE means `window` is a root window itself.
            if (tree->parent == Root || tree->parent == XCB_WINDOW_NONE)
                return window;
            window = tree->parent;
        }
        return XCB_WINDOW_NONE;
    }
};

}

namespace X11WindowFocus {

std::uint32_t FrontmostForeignWindow(const std::vector<std::uint32_t> &own, std::uint32_t ownPid)
{
    const Connection connection;
    if (!connection.Ok())
        return 0;
    std::uint32_t window = 0;
    if (connection.HasEwmhManager()) {
        const xcb_atom_t active = connection.Atom("_NET_ACTIVE_WINDOW");
        // With no _NET_ACTIVE_WINDOW value there is no front window to name.
        if (active == XCB_ATOM_NONE || !connection.Card32Property(connection.Root, active, XCB_ATOM_WINDOW, window))
            return 0;
    } else {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
            xcb_get_input_focus_reply(connection.Handle, xcb_get_input_focus(connection.Handle), nullptr), &std::free);
        // No focus, PointerRoot or the root itself names no particular window.
        if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT
            || focus->focus == connection.Root)
            return 0;
        window = connection.TopLevelOf(focus->focus);
    }
    // Checked again because the EWMH property may hold any value, PointerRoot or the root
    // included.
    if (window == 0 || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == connection.Root)
        return 0;
    if (std::find(own.begin(), own.end(), window) != own.end())
        return 0;
    const xcb_atom_t pidAtom = connection.Atom("_NET_WM_PID");
    std::uint32_t pid = 0;
    // A window with no _NET_WM_PID is kept; only a matching pid rules it out.
    if (pidAtom != XCB_ATOM_NONE && connection.Card32Property(window, pidAtom, XCB_ATOM_CARDINAL, pid) && pid == ownPid)
        return 0;
    return window;
}

void Activate(std::uint32_t window)
{
    if (window == 0)
        return;
    const Connection connection;
    if (!connection.Ok())
        return;
    // Read first, so the request carries a real server time instead of XCB_CURRENT_TIME.
    const xcb_timestamp_t time = connection.ServerTime();
    if (connection.HasEwmhManager()) {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = connection.Atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2; // source indication: a pager, which window managers obey
        message.data.data32[1] = time;
        // The requester's own active window: none.
        message.data.data32[2] = 0;
        // Sent to the root with the substructure masks, where the window manager receives client
        // messages.
        const xcb_void_cookie_t cookie
            = xcb_send_event_checked(connection.Handle, 0, connection.Root,
                                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                     reinterpret_cast<const char *>(&message));
        // The request is checked and its error freed, so a BadWindow for a vanished window ends
        // here.
        std::free(xcb_request_check(connection.Handle, cookie));
    } else {
        const xcb_void_cookie_t cookie
            = xcb_set_input_focus_checked(connection.Handle, XCB_INPUT_FOCUS_PARENT, window, time);
        std::free(xcb_request_check(connection.Handle, cookie));
    }
}

}
