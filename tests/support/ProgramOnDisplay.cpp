/*
 * Prepares tests that run the program as a separate process on their own Xvfb. The program's
 * environment is the base one with the temporary home applied and DISPLAY set to that server.
 * StartReady starts a copy and waits for the ready file it makes.
 */
#include "ProgramOnDisplay.h"

#include "WaitUntil.h"

#include "Services/Settings.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>

using namespace std::chrono_literals;

std::map<std::string, std::string> ProgramEnvironment(const TempHome &home, const QString &display)
{
    std::map<std::string, std::string> environment = AppProcess::BaseEnvironment();
    // The home's variables are applied before DISPLAY, so DISPLAY always points at this server.
    home.ApplyTo(environment);
    environment["DISPLAY"] = display.toStdString();
    return environment;
}

ProgramOnDisplayTest::ProgramOnDisplayTest()
    : ProgramOnDisplayTest(Desktop())
{
}

// The server starts here with the desktop's screen size; SetUp then checks that it runs.
ProgramOnDisplayTest::ProgramOnDisplayTest(const Desktop &desktop)
    : xvfb(desktop.Screen.width(), desktop.Screen.height())
    , m_welcomeSeen(desktop.WelcomeSeen)
{
}

void ProgramOnDisplayTest::SetUp()
{
    ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error().toStdString();
    // Written and synchronized before any start, so the separate process reads the setting from
    // disk.
    if (m_welcomeSeen) {
        Settings::SetWelcomeShown(true);
        ASSERT_TRUE(UserDefaults::Standard().Synchronize());
    }
    environment = ProgramEnvironment(home, xvfb.Display());
}

::testing::AssertionResult ProgramOnDisplayTest::StartReady(AppProcess &copy, const QStringList &arguments)
{
    // The program makes this file once it is past its start-up; each start gets a name of its own.
    const QString ready = home.Root() + QStringLiteral("/ready-%1").arg(++m_starts);
    // Each start works on a copy, so the base environment stays free of ready-file names.
    auto withReady = environment;
    withReady["TAVRENK_READY_FILE"] = ready.toStdString();
    if (!copy.Start(withReady, arguments))
        return ::testing::AssertionFailure() << "the program did not start";
    // Waits up to 30 seconds; on timeout the failure carries the program's output.
    if (!WaitUntil([&] { return QFileInfo::exists(ready); }, 30s))
        return ::testing::AssertionFailure() << "never ready:\n" << copy.Output().constData();
    return ::testing::AssertionSuccess();
}
