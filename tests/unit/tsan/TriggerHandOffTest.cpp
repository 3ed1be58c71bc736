/*
 * Runs a TriggerService against a private Xvfb display. It first starts, retries and stops the
 * service twenty times, expecting a tap after every start. It then sends three right-button
 * press-and-release pairs through XTest and expects one trigger and one release for each. DISPLAY
 * points at the private server for the test and is put back at the end.
 */
#include "FakeAccessibility.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XTestDriver.h"
#include "XvfbServer.h"

#include "Services/GlobalHotkeyService.h"
#include "Services/Settings.h"
#include "Services/TriggerService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace {

// Commands go to the input thread and callbacks come back through the main-thread queue, over and over, with
// the real X11 tap on a private server.
class TriggerHandOffTest : public TempHomeTest
{
};

TEST_F(TriggerHandOffTest, CommandsInCallbacksOut)
{
    XvfbServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    const QByteArray previousDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.Display().toLocal8Bit());
    FakeAccessibility accessibility(true);
    // The 100 ms hold is shorter than the 400 passed with each button release below, so every
    // press should count as a long right-click.
    Settings::SetTriggerLongRightClickHoldMs(100);
    Settings::SetTriggerHotkey({ 49, 2048 });

    // Atomic because WaitUntil reads these counters while the callbacks increment them, whichever
    // thread the callbacks run on.
    std::atomic<int> triggers = 0;
    std::atomic<int> releases = 0;
    {
        TriggerService service;
        service.OnTrigger = [&] { ++triggers; };
        service.OnRelease = [&] { ++releases; };
        service.OnHotkey = [] {};
        for (int round = 0; round < 20; ++round) {
            service.Start();
            service.RetryTap();
            EXPECT_TRUE(service.HasTap());
            service.Stop();
        }
        service.Start();
        XTestDriver driver(server.Display());
        ASSERT_TRUE(driver.IsOpen());
        driver.MoveTo(100, 100);
        for (int press = 1; press <= 3; ++press) {
            driver.Button(3, true);
            driver.Button(3, false, 400);
            // For press 2, this waits until releases reaches 2, so each press is handled before
            // the next one is sent.
            EXPECT_TRUE(WaitUntil([&] { return releases.load() == press; }));
        }
        EXPECT_EQ(triggers.load(), 3);
        service.Dispose();
    }
    // Called after the service's scope has ended, so the shared hotkey state is cleared once
    // nothing else uses it.
    GlobalHotkeyService::ResetForTesting();
    if (previousDisplay.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", previousDisplay);
}

}
