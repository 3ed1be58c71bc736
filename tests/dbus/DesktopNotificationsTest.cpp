/*
 * Checks that a countdown reaching zero is announced over the test's private session bus to an
 * in-process fake org.freedesktop.Notifications server, and that Reset withdraws it. Each fixture
 * builds a desktop Notifications backend and installs it with SetForTesting for its own lifetime.
 * The tests drive the shared CountdownTimerService, then poll with WaitUntil for the calls the
 * fake records: Notify, CloseNotification and GetCapabilities. D-Bus replies arrive
 * asynchronously, so several tests send a later call and wait for its effect, as a marker that the
 * earlier messages have been handled. The last test runs with no bus at all.
 */
#include "FakeNotificationServer.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/CountdownTimerService.h"
#include "platform/MainThread.h"
#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QMetaType>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The countdown with the desktop's notifications over the test's private session bus.
class DesktopNotificationsTest : public TempHomeTest
{
protected:
    // The desktop member is already built by its initializer when this body runs, so the timer
    // reports to it from the first test step. The destructor puts back null so nothing keeps
    // pointing at the backend after it is destroyed.
    DesktopNotificationsTest() { Notifications::SetForTesting(desktop.get()); }
    ~DesktopNotificationsTest() override { Notifications::SetForTesting(nullptr); }

    void SetUp() override
    {
        // Without a bus address the fake server has nothing to connect to and Register would fail.
        // The message says how to run the test instead.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    }

    // The GUI thread still serves its event loop: a callback posted now runs.
    static bool EventLoopServes()
    {
        // The flag is captured by reference. A false result means the posted callback did not run
        // within 5 s.
        bool ran = false;
        MainThread::Post([&ran] { ran = true; });
        return WaitUntil([&ran] { return ran; }, 5s);
    }

    std::unique_ptr<Notifications> desktop = Notifications::CreateDesktop();
    // This is one shared instance, so its state is the same object in every test of the process.
    CountdownTimerService &timer = CountdownTimerService::Shared();
};

TEST_F(DesktopNotificationsTest, OneSecondCountdownNotifiesOnceAndResetClosesIt)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.Register());
    timer.Start(1s);
    // The 1 s countdown must finish and its Notify must reach the fake before the recorded fields
    // can be read.
    ASSERT_TRUE(WaitUntil([&] { return !server.notified.isEmpty(); }));

    const FakeNotificationServer::Notified &sent = server.notified.first();
    EXPECT_EQ(sent.appName, QStringLiteral("Tavrenk"));
    // A replaces id of 0 asks for a new notification rather than replacing an earlier one.
    EXPECT_EQ(sent.replacesId, 0u);
    EXPECT_EQ(sent.appIcon, QStringLiteral("tavrenk"));
    EXPECT_EQ(sent.summary, QStringLiteral("Timer finished"));
    EXPECT_EQ(sent.body, QStringLiteral("Your Tavrenk countdown is done."));
    EXPECT_TRUE(sent.actions.isEmpty());
    // An expire timeout of -1 leaves the expiry to the server.
    EXPECT_EQ(sent.expireTimeout, -1);
    const QVariant urgency = sent.hints.value(QStringLiteral("urgency"));
    EXPECT_EQ(urgency.metaType(), QMetaType::fromType<uchar>()) << "a byte, as the protocol wants";
    EXPECT_EQ(urgency.value<uchar>(), 1);
    EXPECT_EQ(sent.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("tavrenk"));
    EXPECT_EQ(sent.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("alarm-clock-elapsed"));
    // Exactly three hints, so nothing beyond urgency, desktop-entry and sound-name is sent.
    EXPECT_EQ(sent.hints.size(), 3);

    ASSERT_TRUE(WaitUntil([&] { return timer.State() == CountdownTimerService::Idle; }));
    // The server's id (41) comes back asynchronously; Reset closes it, once it is known.
    ASSERT_TRUE(WaitUntil([&] {
        // Reset is called again on every poll. The first calls can come before the Notify reply
        // with the id has arrived, and closing needs that id. The fake answers AtOnce with ids
        // from 41.
        timer.Reset();
        return !server.closed.isEmpty();
    }));
    EXPECT_EQ(server.closed, QList<uint> { 41 });
    // Neither the Reset calls nor the finished countdown sent a second Notify.
    EXPECT_EQ(server.notified.size(), 1) << "one Notify for one countdown";
}

TEST_F(DesktopNotificationsTest, ResetBeforeTheDeadlineSendsNothing)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.Register());
    timer.Start(1s);
    // This Reset comes well inside the 1 s, before the first deadline.
    timer.Reset();
    // A later countdown's notification comes after the withdrawn one would have.
    timer.Start(2s);
    ASSERT_TRUE(WaitUntil([&] { return !server.notified.isEmpty(); }));
    // Had the withdrawn countdown fired anyway, two Notify calls would be recorded by the time the
    // 2 s one arrives.
    EXPECT_EQ(server.notified.size(), 1);
    EXPECT_TRUE(server.closed.isEmpty());
}

TEST_F(DesktopNotificationsTest, ResetBeforeTheServerAnswersClosesTheIdWhenItComes)
{
    // WhenTold keeps each Notify call unanswered until AnswerHeld, so the client has no id yet.
    FakeNotificationServer server(FakeNotificationServer::Answer::WhenTold);
    ASSERT_TRUE(server.Register());
    timer.Start(1s);
    // Only once the Notify is held is the reset known to come before the answer.
    ASSERT_TRUE(WaitUntil([&] { return server.HeldCount() == 1; }));
    timer.Reset();

    // Anything sent after Reset arrives after a CloseNotification Reset might have sent.
    desktop->RequestAuthorization(Notifications::Alert | Notifications::Sound);
    // Reaching 2 shows the GetCapabilities sent by RequestAuthorization has arrived, and with it
    // anything queued before it.
    ASSERT_TRUE(WaitUntil([&] { return server.capabilityRequests == 2; }));
    EXPECT_TRUE(server.closed.isEmpty()) << "no id to close yet";

    // The held Notify is answered now with id 7. The backend, already reset, is expected to close
    // that id as soon as it learns it.
    server.AnswerHeld(7);
    ASSERT_TRUE(WaitUntil([&] { return !server.closed.isEmpty(); }));
    EXPECT_EQ(server.closed, QList<uint> { 7 });
}

TEST_F(DesktopNotificationsTest, AServerThatNeverAnswersStallsNothing)
{
    // Never leaves both Notify and GetCapabilities without a reply.
    FakeNotificationServer server(FakeNotificationServer::Answer::Never);
    ASSERT_TRUE(server.Register());
    timer.Start(1s);
    // Checked both before and after the Notify has reached the server. A pending reply must not
    // block the GUI thread.
    EXPECT_TRUE(EventLoopServes());
    ASSERT_TRUE(WaitUntil([&] { return !server.notified.isEmpty(); }));
    EXPECT_TRUE(EventLoopServes());
    timer.Reset();
    // Start, Pause and Reset are called while a reply is still outstanding. No id ever arrives, so
    // there is nothing to close.
    timer.Start(5min);
    timer.Pause();
    timer.Reset();
    EXPECT_TRUE(EventLoopServes());
    EXPECT_TRUE(server.closed.isEmpty());
}

TEST_F(DesktopNotificationsTest, NoServerShowsNothingAndALaterServerStillGetsTheNextOne)
{
    // No fake is registered yet. The countdown must still run out to Idle.
    timer.Start(1s);
    ASSERT_TRUE(WaitUntil([&] { return timer.State() == CountdownTimerService::Idle; }));
    EXPECT_TRUE(EventLoopServes());
    timer.Reset();

    // Registered only after the first countdown, so an absent server earlier is not taken as
    // lasting.
    FakeNotificationServer server;
    ASSERT_TRUE(server.Register());
    timer.Start(1s);
    ASSERT_TRUE(WaitUntil([&] { return !server.notified.isEmpty(); }));
    EXPECT_EQ(server.notified.size(), 1);
}

// Records the server's NotificationClosed signals as the client connection receives them.
class ClosedSignalProbe : public QObject
{
    Q_OBJECT

public:
    // Counts the NotificationClosed signals delivered to the slot.
    int received = 0;

public Q_SLOTS:
    // The id and reason arguments are ignored; only the count matters.
    void OnClosed(uint, uint) { ++received; }
};

TEST_F(DesktopNotificationsTest, ANotificationTheServerClosedIsNotClosedAgain)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.Register());
    timer.Start(1s);
    ASSERT_TRUE(WaitUntil([&] { return !server.notified.isEmpty(); }));
    ASSERT_TRUE(WaitUntil([&] { return timer.State() == CountdownTimerService::Idle; }));
    EXPECT_TRUE(EventLoopServes());

    ClosedSignalProbe probe;
    // The probe listens on the process's session-bus connection. Once it has the signal, a
    // listener on that connection has had its chance to see it too.
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationClosed"), &probe,
        SLOT(OnClosed(uint, uint))));
    // Dismissed by the user; the server may hand the same id to another program's notification later.
    server.EmitClosed(41, 2);
    ASSERT_TRUE(WaitUntil([&] { return probe.received == 1; }));
    // Lets anything queued behind the signal run before Reset is called.
    EXPECT_TRUE(EventLoopServes());

    timer.Reset();
    desktop->RequestAuthorization(Notifications::Alert | Notifications::Sound);
    ASSERT_TRUE(WaitUntil([&] { return server.capabilityRequests == 2; }));
    // Once the server has closed 41 itself, Reset must not close that id again.
    EXPECT_TRUE(server.closed.isEmpty());
}

// Runs without any session bus (its ctest entry unsets the address).
TEST(NoSessionBus, CountdownsRunAndNothingWaits)
{
    TempHome home;
    // Both checks make sure the run really has no bus, so the test cannot pass by talking to one.
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    const std::unique_ptr<Notifications> desktop = Notifications::CreateDesktop();
    Notifications::SetForTesting(desktop.get());
    CountdownTimerService &timer = CountdownTimerService::Shared();

    timer.Start(1s);
    EXPECT_TRUE(WaitUntil([&] { return timer.State() == CountdownTimerService::Idle; }));
    timer.Reset();
    timer.Start(5min);
    timer.Pause();
    timer.Resume();
    timer.Reset();
    EXPECT_EQ(timer.State(), CountdownTimerService::Idle);
    // Cleared while desktop is still alive; desktop is destroyed only at the end of the scope.
    Notifications::SetForTesting(nullptr);
}

}

#include "DesktopNotificationsTest.moc"
