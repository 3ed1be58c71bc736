/*
 * Checks the seam between the platform facilities and their implementations. At start, each
 * facility's shared object should be the X11 implementation. Once every facility's desktop is
 * cleared to null, each call should return false, zero or an empty point without crashing.
 * TearDown reinstalls the X11 platform, so later tests in the same process find the facilities as
 * they were at start.
 */
#include "TempHome.h"

#include "platform/Accessibility.h"
#include "platform/Compositor.h"
#include "platform/EventTap.h"
#include "platform/HotKey.h"
#include "platform/Keystrokes.h"
#include "platform/PanelWindowSystem.h"
#include "platform/WindowFocus.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11HotKey.h"
#include "platform/x11/X11Platform.h"

#include <gtest/gtest.h>

namespace {

// Earlier tests set the desktops to null, which would otherwise stay that way for later tests in
// the process.
class PlatformSeamTest : public TempHomeTest
{
protected:
    // As the test process started.
    void TearDown() override { X11Platform::Install(); }
};

// The test process starts as the program does: the X11 implementations stand behind the facilities.
TEST_F(PlatformSeamTest, StartUpPutsTheX11ImplementationsBehindTheFacilities)
{
    EXPECT_EQ(&EventTap::Shared(), &X11EventTap::Instance());
    EXPECT_EQ(&HotKey::Shared(), &X11HotKey::Instance());
    EXPECT_EQ(&Accessibility::Shared(), &X11Accessibility::Instance());
}

// A program that installed no desktop gets facilities that do nothing and fail nothing.
TEST_F(PlatformSeamTest, WithoutADesktopEveryFacilityIsInert)
{
    // All seven facilities lose their desktop before anything is called.
    EventTap::SetDesktop(nullptr);
    HotKey::SetDesktop(nullptr);
    Accessibility::SetDesktop(nullptr);
    Keystrokes::SetDesktop(nullptr);
    Compositor::SetDesktop(nullptr);
    WindowFocus::SetDesktop(nullptr);
    PanelWindowSystem::SetDesktop(nullptr);

    // With no desktop, creating the tap fails whatever options and callback it is given, and so
    // does running work on the tap thread.
    EXPECT_FALSE(EventTap::Shared().Create({ true, 0, 1.0 }, [](const TapEvent &) { return TapVerdict::Pass; }));
    EXPECT_FALSE(EventTap::Shared().RunOnTapThread([] {}));
    EXPECT_EQ(EventTap::PointerLocation(), QPointF(0, 0));
    EXPECT_FALSE(HotKey::Shared().Register(49, 2048, [] {}));
    EXPECT_FALSE(Accessibility::Shared().IsProcessTrusted());
    EXPECT_FALSE(Keystrokes::Shared().FocusIsTerminal());
    EXPECT_FALSE(Keystrokes::Shared().PostCtrlV());
    EXPECT_FALSE(Keystrokes::Shared().PostShiftInsert());
    EXPECT_FALSE(Compositor::IsRunning());
    // Zero stands for no window; ActivateWindow on any id only has to return.
    EXPECT_EQ(WindowFocus::FrontmostForeignWindow(), 0u);
    WindowFocus::ActivateWindow(1);
    // Create still gives a window-system object, but it cannot grab the keyboard and remembers no
    // focus.
    const std::unique_ptr<PanelWindowSystem> windows = PanelWindowSystem::Create();
    ASSERT_NE(windows, nullptr);
    EXPECT_FALSE(windows->GrabKeyboard(1));
    EXPECT_EQ(windows->RememberedFocus(), 0u);
}

}
