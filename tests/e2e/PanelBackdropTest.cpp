// The real program copies the screen under its panel (the backdrop it blurs when no compositor runs) through
// memory it shares with the X server, and ends as cleanly with that memory attached as without it: by a signal,
// or when the X server goes.
#include "AppProcess.h"
#include "PanelWindows.h"
#include "ProgramOnDisplay.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XTestDriver.h"
#include "XvfbServer.h"

#include "Services/Settings.h"
#include "platform/UserDefaults.h"

#include <QFile>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Alt+Space: key code 49 with the Option modifier.
constexpr int HotkeyCode = 49;
constexpr int HotkeyModifiers = 2048;

bool MapsScreenCopyMemory(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/memfd:tavrenk-screen-copy");
}

class PanelBackdropTest : public TempHomeTest
{
};

}

TEST_F(PanelBackdropTest, ScreenUnderThePanelIsCopiedThroughSharedMemory)
{
    const PanelWindows::GoneWindowsIgnored goneWindows;
    Settings::SetWelcomeShown(true);
    Settings::SetTriggerHotkey({ HotkeyCode, HotkeyModifiers });
    ASSERT_TRUE(UserDefaults::Standard().Synchronize());

    for (const bool serverGoes : { false, true }) {
        SCOPED_TRACE(serverGoes ? "the X server goes" : "a signal ends the program");
        XvfbServer xvfb;
        ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error().toStdString();
        Display *display = XOpenDisplay(xvfb.Display().toLocal8Bit().constData());
        ASSERT_NE(display, nullptr);
        // Every connection of the test's own closes before the server goes: Xlib would end the test otherwise.
        auto hand = std::make_unique<XTestDriver>(xvfb.Display());
        AppProcess app;
        ASSERT_TRUE(app.Start(ProgramEnvironment(home, xvfb.Display())));
        const long pid = long(app.Pid());

        // The first press may come before the program listens; each try waits for the panel.
        ASSERT_TRUE(WaitUntil(
            [&] {
                hand->Key("Alt_L", true);
                hand->Tap("space");
                hand->Key("Alt_L", false);
                return WaitUntil([&] { return PanelWindows::Frame(display, pid).has_value(); }, 3s);
            },
            30s))
            << app.Output().constData();
        EXPECT_TRUE(WaitUntil([&] { return MapsScreenCopyMemory(pid); }, 5s));
        XCloseDisplay(display);
        hand.reset();

        if (serverGoes) {
            xvfb.Stop();
            app.ExpectDisplayLossEnding();
        } else {
            app.Signal(SIGTERM);
            EXPECT_EQ(app.WaitForExit(15s), 0) << app.Output().constData();
            const QByteArray output = app.Output();
            EXPECT_FALSE(output.contains("Screen copies go through the X connection")) << output.constData();
        }
    }
}
