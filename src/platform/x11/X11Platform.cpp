/*
 * Installs the X11 implementations into the platform facilities. The event tap, hot key and
 * accessibility get their own singletons. The keystrokes, screen copy, compositor check and window
 * focus get objects made by Instance. The pasteboard and the panel window system get factories.
 * The wrappers here forward to the X11 modules, and all of them but the keystrokes give an empty
 * answer or do nothing (false, 0, none) while Qt runs on another platform.
 */
#include "platform/x11/X11Platform.h"

#include "platform/Accessibility.h"
#include "platform/Compositor.h"
#include "platform/EventTap.h"
#include "platform/HotKey.h"
#include "platform/Keystrokes.h"
#include "platform/PanelWindowSystem.h"
#include "platform/Pasteboard.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowFocus.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11DisplayLoss.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11HotKey.h"
#include "platform/x11/X11Keystrokes.h"
#include "platform/x11/X11PanelWindowSystem.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/X11WindowFocus.h"

#include <cstdint>

namespace {

using X11Session::QtOnX11;

class X11CompositorCheck final : public Compositor
{
public:
    bool HasCompositingManager() override { return QtOnX11() && X11Session::HasCompositingManager(); }
};

class X11Focus final : public WindowFocus
{
public:
    // The X calls take 32-bit window ids and a 32-bit pid, so each value is narrowed here.
    quint64 FrontmostForeign(const std::vector<quint64> &own, qint64 ownPid) override
    {
        if (!QtOnX11())
            return 0;
        const std::vector<std::uint32_t> windows(own.begin(), own.end());
        return X11WindowFocus::FrontmostForeignWindow(windows, static_cast<std::uint32_t>(ownPid));
    }

    void Activate(quint64 window) override
    {
        if (QtOnX11())
            X11WindowFocus::Activate(static_cast<std::uint32_t>(window));
    }
};

class X11ScreenCopy final : public ScreenCapture
{
public:
    std::optional<QImage> Copy(QScreen *screen, const QRect &area) override
    {
        return QtOnX11() ? X11ScreenCapture::Grab(screen, area) : std::nullopt;
    }
    std::optional<bool> CopyInto(QScreen *screen, const QRect &area, QImage &target, const QPoint &at) override
    {
        return QtOnX11() ? X11ScreenCapture::GrabInto(screen, area, target, at) : std::nullopt;
    }
};

class X11TypedKeys final : public Keystrokes
{
public:
    // Not gated on QtOnX11: these calls go straight to X11Keystrokes, whatever platform Qt runs
    // on.
    bool PostCtrlV() override { return X11Keystrokes::PostCtrlV(); }
    bool PostShiftInsert() override { return X11Keystrokes::PostShiftInsert(); }
    bool FocusIsTerminal() override { return X11Keystrokes::FocusIsTerminal(); }
};

// One object per Implementation, built on the first call (function-local statics are initialised
// once, even across threads) and kept until exit, returned as the Facility it implements.
template <typename Facility, typename Implementation>
Facility &Instance()
{
    static Implementation instance;
    return instance;
}

}

namespace X11Platform {

bool CanOpenDisplay() { return X11Session::CanOpenDisplay(); }

void Install()
{
    EventTap::SetDesktop([]() -> EventTap & { return X11EventTap::Instance(); });
    HotKey::SetDesktop([]() -> HotKey & { return X11HotKey::Instance(); });
    Accessibility::SetDesktop([]() -> Accessibility & { return X11Accessibility::Instance(); });
    Keystrokes::SetDesktop(&Instance<Keystrokes, X11TypedKeys>);
    Pasteboard::SetDesktop(&CreateX11Pasteboard);
    ScreenCapture::SetDesktop(&Instance<ScreenCapture, X11ScreenCopy>);
    Compositor::SetDesktop(&Instance<Compositor, X11CompositorCheck>);
    WindowFocus::SetDesktop(&Instance<WindowFocus, X11Focus>);
    // Off X11 the panel gets no window system at all, rather than one that does nothing.
    PanelWindowSystem::SetDesktop(
        []() -> std::unique_ptr<PanelWindowSystem> { return QtOnX11() ? CreateX11PanelWindowSystem() : nullptr; });
}

// Only forwards to X11DisplayLoss::Install.
void WatchDisplayLoss() { X11DisplayLoss::Install(); }

}
