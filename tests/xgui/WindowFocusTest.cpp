/*
 * Checks how Workspace finds and raises the frontmost window on a live X server, using a second
 * XCB connection that stands in for other programs. OtherClient opens that connection on the
 * display's default screen, creates and maps windows, writes 32-bit properties and, in the second
 * test, takes the window manager's role on the root. Each OtherClient helper that changes server
 * state ends with Sync, so the server has applied the change before Workspace::Shared() is asked
 * anything over its own connection. The first test has no window manager and relies on plain input
 * focus; the second publishes _NET_ACTIVE_WINDOW and inspects the client message that activation
 * sends.
 */
#include "platform/Workspace.h"

#include "TempHome.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Another client on the test's server: it makes windows, sets properties and plays the window manager's part.
class OtherClient
{
public:
    // A null display name makes xcb_connect use the DISPLAY environment variable; screen receives
    // that display's screen number, and the loop walks the roots iterator forward to it.
    OtherClient()
    {
        int screen = 0;
        Handle = xcb_connect(nullptr, &screen);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(Handle));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        Root = it.data->root;
    }
    ~OtherClient() { xcb_disconnect(Handle); }

    // only_if_exists is 0, so the server creates the atom if it does not exist yet.
    xcb_atom_t Atom(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(Handle, xcb_intern_atom(Handle, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply->atom;
    }

    // A 100 by 100 window at (10, 10), directly under the root, mapped before it is returned.
    xcb_window_t MappedWindow()
    {
        const xcb_window_t window = xcb_generate_id(Handle);
        xcb_create_window(Handle, XCB_COPY_FROM_PARENT, window, Root, 10, 10, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(Handle, window);
        Sync();
        return window;
    }

    // Replaces the property with a single 32-bit item, such as a window id or a process id.
    void SetCard32(xcb_window_t window, const char *property, xcb_atom_t type, std::uint32_t value)
    {
        xcb_change_property(Handle, XCB_PROP_MODE_REPLACE, window, Atom(property), type, 32, 1, &value);
        Sync();
    }

    // If the focused window goes away, focus reverts to its parent, which for these windows is the
    // root.
    void Focus(xcb_window_t window)
    {
        xcb_set_input_focus(Handle, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        Sync();
    }

    xcb_window_t FocusedWindow()
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(Handle, xcb_get_input_focus(Handle), nullptr), &std::free);
        // XCB_NONE when no reply arrives.
        return reply ? reply->focus : XCB_NONE;
    }

    // Declares an EWMH window manager: a check window naming itself, on the root.
    void ActAsWindowManager()
    {
        // The check window is created and mapped before SubstructureRedirect is selected, so its
        // own map is not intercepted by this connection.
        const xcb_window_t check = MappedWindow();
        SetCard32(Root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, check);
        SetCard32(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, check);
        // Only one client at a time may select SubstructureRedirect on the root. Holding it makes
        // this connection act as the window manager, and client messages sent to the root for the
        // window manager arrive here, where the second test polls for them.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(Handle, Root, XCB_CW_EVENT_MASK, &mask);
        Sync();
    }

    // GetInputFocus is a round trip: once its reply is back, the server has processed every
    // request sent earlier on this connection.
    void Sync() { std::free(xcb_get_input_focus_reply(Handle, xcb_get_input_focus(Handle), nullptr)); }

    xcb_connection_t *Handle;
    xcb_window_t Root;
};

class WindowFocusTest : public TempHomeTest
{
};

TEST_F(WindowFocusTest, WithoutWindowManagerTheFocusedTopLevelIsInFrontAndIsFocusedAgain)
{
    OtherClient other;
    const xcb_window_t editor = other.MappedWindow();
    const xcb_window_t second = other.MappedWindow();
    other.Focus(editor);
    // With no window manager, the frontmost window is the one holding input focus.
    EXPECT_EQ(Workspace::Shared().FrontmostWindow(), editor);

    Workspace::Shared().ActivateWindow(second);
    EXPECT_EQ(other.FocusedWindow(), second);

    // A window that has gone costs nothing.
    xcb_destroy_window(other.Handle, editor);
    other.Sync();
    // editor no longer exists, so activating it must leave the focus on second.
    Workspace::Shared().ActivateWindow(editor);
    EXPECT_EQ(other.FocusedWindow(), second);

    // One of ours, by its process id, is not another program's.
    other.SetCard32(second, "_NET_WM_PID", XCB_ATOM_CARDINAL, static_cast<std::uint32_t>(::getpid()));
    // Once _NET_WM_PID equals this process's id, the focused window counts as this program's own
    // and is not reported.
    EXPECT_EQ(Workspace::Shared().FrontmostWindow(), 0u);

    // PointerRoot focus names no window, so nothing is reported.
    other.Focus(XCB_INPUT_FOCUS_POINTER_ROOT);
    EXPECT_EQ(Workspace::Shared().FrontmostWindow(), 0u);
}

TEST_F(WindowFocusTest, UnderAWindowManagerTheActiveWindowIsAskedForAsAPagerWould)
{
    OtherClient other;
    const xcb_window_t editor = other.MappedWindow();
    other.ActAsWindowManager();
    // Publishes the active window on the root, as a window manager would.
    other.SetCard32(other.Root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, editor);
    EXPECT_EQ(Workspace::Shared().FrontmostWindow(), editor);

    Workspace::Shared().ActivateWindow(editor);
    const xcb_atom_t active = other.Atom("_NET_ACTIVE_WINDOW");
    bool asked = false;
    other.Sync();
    while (xcb_generic_event_t *event = xcb_poll_for_event(other.Handle)) {
        // The top bit of response_type marks events delivered through SendEvent; masking it off
        // lets a sent client message match XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->type == active && message->window == editor) {
                asked = true;
                // In the EWMH source indication, 2 means a pager, as the test's name expects.
                EXPECT_EQ(message->data.data32[0], 2u);
                EXPECT_NE(message->data.data32[1], 0u); // the current server time, never "current time"
            }
        }
        std::free(event);
    }
    EXPECT_TRUE(asked);
}

}
