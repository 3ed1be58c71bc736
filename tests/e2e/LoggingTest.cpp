#include "ClipOwner.h"
#include "LineProcess.h"
#include "ProgramOnDisplay.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include <QFile>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// Looks like something a password manager would put on the clipboard.
constexpr char Secret[] = "correct-horse-battery-staple-4711";

// The program on a display of its own with every category switched on.
class LoggingTest : public ProgramOnDisplayTest
{
protected:
    LoggingTest()
        : ProgramOnDisplayTest({ .Screen = QSize(1280, 800), .WelcomeSeen = true })
    {
    }
    void SetUp() override
    {
        ProgramOnDisplayTest::SetUp();
        environment["QT_LOGGING_RULES"] = "tavrenk.*=true";
    }
};

}

// With every category switched on, the log tells what the program decided, and never what the user copied.
TEST_F(LoggingTest, EverythingSwitchedOnLogsTheDecisionsButNeverTheCopiedText)
{
    ASSERT_TRUE(app.Start(environment));

    const QString secretFile = home.Home() + "/secret.txt";
    {
        QFile file(secretFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Secret);
    }
    LineProcess owner;
    ASSERT_TRUE(owner.Start(ClipOwner::HelperPath("clip_owner"), { "own", "text/plain;charset=utf-8", secretFile },
                            environment));
    ASSERT_TRUE(owner.WaitForLine("^ready"));
    const QString historyFile = home.Data() + "/Tavrenk/clipboard.json";
    ASSERT_TRUE(WaitUntil(
        [&] {
            QFile history(historyFile);
            return history.open(QIODevice::ReadOnly) && history.readAll().contains(Secret);
        },
        20s))
        << app.Output().constData();

    // A long right press opens the panel; the trigger's decisions are in the log by the time it fires.
    XTestDriver hand(xvfb.Display());
    hand.MoveTo(400, 300);
    hand.Button(3, true);
    EXPECT_TRUE(WaitUntil([&] { return app.Output().contains("tavrenk.triggers: Hold time elapsed"); }, 5s))
        << app.Output().constData();
    hand.Button(3, false);
    EXPECT_TRUE(WaitUntil([&] { return app.Output().contains("tavrenk.triggers: Right button released"); }, 5s))
        << app.Output().constData();

    app.Signal(SIGTERM);
    EXPECT_EQ(app.WaitForExit(5s), 0);
    const QByteArray output = app.Output();
    EXPECT_TRUE(output.contains("tavrenk.triggers: Right button down: hold started")) << output.constData();
    EXPECT_TRUE(output.contains("tavrenk.clipboard:")) << output.constData();
    EXPECT_FALSE(output.contains(Secret)) << output.constData();
    EXPECT_FALSE(output.contains("battery-staple")) << output.constData();
}

// The program retries a refused tap every few seconds; the log says what failed once, and when it works.
TEST_F(LoggingTest, ARefusedGrabIsReportedOnceAcrossRetries)
{
    Display *other = XOpenDisplay(xvfb.Display().toLocal8Bit().constData());
    ASSERT_NE(other, nullptr);
    XGrabButton(other, Button3, AnyModifier, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync,
                GrabModeAsync, None, None);
    XSync(other, False);
    ASSERT_TRUE(app.Start(environment));
    ASSERT_TRUE(WaitUntil([&] { return app.Output().count("Trying again to create the event tap") >= 2; }, 20s))
        << app.Output().constData();
    XCloseDisplay(other);
    ASSERT_TRUE(WaitUntil([&] { return app.Output().contains("tavrenk.triggers: Mouse triggers listening"); }, 20s))
        << app.Output().constData();

    app.Signal(SIGTERM);
    EXPECT_EQ(app.WaitForExit(5s), 0);
    const QByteArray output = app.Output();
    EXPECT_EQ(output.count("tavrenk.x11: Another program holds a grab of X mouse button 3;"), 1) << output.constData();
    EXPECT_EQ(output.count("tavrenk.triggers: The event tap could not be created"), 1) << output.constData();
}
