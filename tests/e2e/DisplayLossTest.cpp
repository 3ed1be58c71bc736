#include "TempHome.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include "platform/DisplayLoss.h"
#include "platform/x11/X11DisplayLoss.h"
#include "platform/x11/X11InputThread.h"

#include <QByteArray>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

class DisplayLossTest : public TempHomeTest
{
protected:
    void SetUp() override { m_savedDisplay = qgetenv("DISPLAY"); }
    void TearDown() override { qputenv("DISPLAY", m_savedDisplay); }

private:
    QByteArray m_savedDisplay;
};

// The program's own connections, each meeting the end of the server the way it would in use. Xlib's default
// ends the process from the thread that met the break; here each reports the loss once and carries on.
TEST_F(DisplayLossTest, OwnConnectionsReportTheBreakAndLeaveTheProcessToTheHandler)
{
    struct Case
    {
        const char *Name;
        // Opens the connection while the server runs; returns what meets the break once it has gone.
        std::function<std::function<void()>()> Connect;
    };
    const Case cases[] = {
        { "an Xlib call on a worker thread",
          [] {
              _XDisplay *display = X11DisplayLoss::OpenDisplay();
              EXPECT_NE(display, nullptr);
              return std::function<void()>([display] {
                  std::thread([display] {
                      XSync(display, False);
                      X11DisplayLoss::CloseDisplay(display);
                  }).join();
              });
          } },
        { "the input thread, waiting for events",
          [] {
              X11InputThread &thread = X11InputThread::Instance();
              EXPECT_TRUE(thread.Run([&thread] { EXPECT_NE(thread.Connection(), nullptr); }));
              return std::function<void()>([] {});
          } },
    };
    X11DisplayLoss::Install();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        DisplayLoss::ResetForTesting();
        std::atomic<int> handled { 0 };
        DisplayLoss::SetHandler([&handled] { ++handled; });
        XvfbServer xvfb;
        ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error().toStdString();
        qputenv("DISPLAY", xvfb.Display().toLocal8Bit());
        const std::function<void()> meetTheBreak = c.Connect();

        xvfb.Stop();
        meetTheBreak();
        EXPECT_TRUE(WaitUntil([&] { return handled.load() > 0; }, 30s));
        EXPECT_TRUE(DisplayLoss::Reported());
        // A stop after the loss still ends the thread: nothing is left joinable.
        X11InputThread::Instance().Shutdown();
        EXPECT_EQ(handled.load(), 1);
    }
    DisplayLoss::ResetForTesting();
}

}
