#include "ProgramOnDisplay.h"
#include "WaitUntil.h"
#include "XsmpSessionManager.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// XSMP's property names and restart style (SMlib.h), spelt out so this file needs no X headers.
constexpr char RestartStyleHint[] = "RestartStyleHint";
constexpr char RestartCommand[] = "RestartCommand";
constexpr char RestartNever = 3;

// A login's session: an X display and a session manager the program registers with.
class SessionManagerTest : public ProgramOnDisplayTest
{
protected:
    void SetUp() override
    {
        ProgramOnDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(manager.IsListening()) << manager.Error().toStdString();
        environment["SESSION_MANAGER"] = manager.Address().toStdString();
    }

    // Starts a copy and waits until it runs (its ready file) and the manager has `registrations` clients.
    ::testing::AssertionResult StartRunning(AppProcess &copy, const QStringList &arguments, int registrations)
    {
        if (::testing::AssertionResult started = StartReady(copy, arguments); !started)
            return started;
        if (!WaitUntil([&] { return manager.RegisteredClients() == registrations; }, 30s))
            return ::testing::AssertionFailure() << manager.RegisteredClients() << " registered clients";
        return ::testing::AssertionSuccess();
    }

    // What the manager would run at the next login to restore the first client, from a save as at logout.
    QStringList SaveAndReadRestartCommand()
    {
        const int before = manager.SavesDone();
        manager.RequestSave();
        EXPECT_TRUE(WaitUntil([&] { return manager.SavesDone() > before; }, 30s));
        QStringList command;
        for (const QByteArray &item : manager.Property(RestartCommand).value_or(QList<QByteArray>()))
            command << QString::fromLocal8Bit(item);
        return command;
    }

    XsmpSessionManager manager;
};

// The autostart entry brings the program back at login, so it asks the session manager never to restart it.
TEST_F(SessionManagerTest, AsksNeverToBeRestarted)
{
    ASSERT_TRUE(StartRunning(app, {}, 1));
    const QStringList restart = SaveAndReadRestartCommand();
    const std::optional<QList<QByteArray>> hint = manager.Property(RestartStyleHint);
    ASSERT_TRUE(hint.has_value());
    // A CARD8, which Qt sends in an int's bytes: managers read the first.
    ASSERT_EQ(hint->size(), 1);
    ASSERT_FALSE(hint->constFirst().isEmpty());
    EXPECT_EQ(hint->constFirst().at(0), RestartNever);
    EXPECT_TRUE(restart.contains(QStringLiteral("-session"))) << restart.join(u' ').toStdString();

    app.Signal(SIGTERM);
    EXPECT_EQ(app.WaitForExit(), 0) << app.Output().constData();
}

// A manager that restores the program anyway (or a session saved by an older copy) runs the restart command
// beside the autostarted copy: the restored one leaves quietly, and alone it simply runs.
TEST_F(SessionManagerTest, ARestoreMakesOneRunningCopyAndNoError)
{
    AppProcess autostarted;
    ASSERT_TRUE(StartRunning(autostarted, {}, 1));
    const QStringList restart = SaveAndReadRestartCommand();
    ASSERT_GE(restart.size(), 3) << restart.join(u' ').toStdString();
    ASSERT_EQ(restart.first(), QStringLiteral(TAVRENK_BINARY));

    AppProcess restored;
    ASSERT_TRUE(restored.Start(environment, restart.mid(1)));
    EXPECT_EQ(restored.WaitForExit(), 0);
    EXPECT_EQ(restored.Output(), QByteArray("Tavrenk is already running.\n"));

    autostarted.Signal(SIGTERM);
    ASSERT_EQ(autostarted.WaitForExit(), 0) << autostarted.Output().constData();

    AppProcess alone;
    ASSERT_TRUE(StartRunning(alone, restart.mid(1), 1));
    alone.Signal(SIGTERM);
    EXPECT_EQ(alone.WaitForExit(), 0);
    EXPECT_FALSE(alone.Output().contains("Usage")) << alone.Output().constData();
    EXPECT_FALSE(alone.Output().contains("already running")) << alone.Output().constData();
}

}
