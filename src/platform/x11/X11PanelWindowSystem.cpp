#include "platform/x11/X11PanelWindowSystem.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

// Focus hand-over on Qt's own X connection, so each request follows the panel's map request in order.
namespace {

class X11PanelWindowSystem final : public PanelWindowSystem
{
public:
    void RememberFocus() override;
    void TakeFocus(quintptr panel) override;
    void GiveFocusBack(quintptr panel) override;

    explicit X11PanelWindowSystem(xcb_connection_t *connection) : m_connection(connection) {}
    xcb_window_t CurrentFocus() const;
    bool IsOurs(xcb_window_t window) const;
    void SetFocus(xcb_window_t window);

    xcb_connection_t *m_connection;
    xcb_window_t m_previous = XCB_NONE;
};

}  // namespace

std::unique_ptr<PanelWindowSystem> CreateX11PanelWindowSystem()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11PanelWindowSystem>(x11->connection());
}

xcb_window_t X11PanelWindowSystem::CurrentFocus() const
{
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    return focus;
}

bool X11PanelWindowSystem::IsOurs(xcb_window_t window) const
{
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    for (QWindow *top : QGuiApplication::topLevelWindows())
        if (top->handle() && xcb_window_t(top->winId()) == window)
            return true;
    return false;
}

void X11PanelWindowSystem::SetFocus(xcb_window_t window)
{
    // CurrentTime: the trigger was seen on another connection, so Qt's last event time can be older than the
    // last focus change, and the server would silently ignore the request.
    const xcb_void_cookie_t cookie =
        xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    // A window that vanished meanwhile answers BadWindow or BadMatch; nothing more is to be done then.
    if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie))
        std::free(error);
}

void X11PanelWindowSystem::RememberFocus()
{
    const xcb_window_t focus = CurrentFocus();
    if (!IsOurs(focus) && focus != XCB_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT)
        m_previous = focus;
}

void X11PanelWindowSystem::TakeFocus(quintptr panel)
{
    SetFocus(xcb_window_t(panel));
}

void X11PanelWindowSystem::GiveFocusBack(quintptr panel)
{
    if (m_previous == XCB_NONE)
        return;
    const xcb_window_t focus = CurrentFocus();
    if (focus != xcb_window_t(panel) && focus != XCB_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT)
        return;
    SetFocus(m_previous);
}
