/*
 * Drives CountdownTimerService under CountdownFixture, whose clock moves only when the test
 * advances it. The fixture's changed, ticked and timerBumps counters and its call log record
 * signals, timer-section bumps, and notification and sound calls. The tests fix the remaining-time
 * text, the tick that ends a run, zero, negative and huge durations, and immunity to wall-clock
 * jumps. They also fix the exact calls each action makes, exact remainders across pause and
 * resume, and that the timer section is bumped before Changed.
 */
#include "CountdownFixture.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/TimerNotificationService.h"
#include "Services/TimerSoundService.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

class CountdownTimerServiceTest : public CountdownFixture
{
};

TEST_F(CountdownTimerServiceTest, RemainingDisplayTruncatesSecondsAndShowsHoursFromOneHourUp)
{
    struct Case
    {
        milliseconds remaining;
        const char *text;
    };
    // clang-format off
    const Case cases[] = {
        { 299'999ms, "4:59" },     { 3'599'900ms, "59:59" },   { 3'600'000ms, "1:00:00" },
        { 7'199'500ms, "1:59:59" }, { 3'909'000ms, "1:05:09" }, { 43'200'000ms, "12:00:00" },
        { 7'000ms, "0:07" },       { 400ms, "0:00" },          { duration_cast<milliseconds>(100h), "100:00:00" },
    };
    // clang-format on
    for (const Case &c : cases) {
        // The clock stands still, so the time left is exactly the duration.
        timer.Start(c.remaining);
        EXPECT_EQ(timer.Remaining(), c.remaining);
        // Seconds are truncated, not rounded: 299,999 ms shows 4:59 and 400 ms shows 0:00. Hours
        // appear from 3,600,000 ms on and are never wrapped into days, so 100 h shows 100:00:00.
        EXPECT_EQ(timer.RemainingDisplay().toStdString(), c.text) << c.remaining.count() << " ms";
    }

    // The run starts 1,500 ms above 1:05:09. After 1,500 ms the pause keeps exactly 3,909,000 ms,
    // and two hours spent paused change nothing.
    timer.Start(3'909'000ms + 1'500ms);
    clock.Advance(1'500ms);
    timer.Pause();
    clock.Advance(2h);
    EXPECT_EQ(timer.RemainingDisplay(), QStringLiteral("1:05:09")) << "paused: the kept remainder";

    // Reset from Paused goes to Idle and drops the kept remainder.
    timer.Reset();
    EXPECT_EQ(timer.State(), CountdownTimerService::Idle);
    EXPECT_EQ(timer.Remaining(), 0ms);
    EXPECT_EQ(timer.RemainingDisplay(), QStringLiteral("0:00"));
}

TEST_F(CountdownTimerServiceTest, FiveMinuteRunTicksEverySecondAndEndsOnTheThreeHundredthTick)
{
    // Start raises Changed once and bumps the timer section once.
    timer.Start(5min);
    EXPECT_EQ(timer.State(), CountdownTimerService::Running);
    EXPECT_TRUE(timer.IsTicking());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(timerBumps, 1);
    // One millisecond in, 299,999 ms remain, which truncates to 4:59.
    clock.Advance(1ms);
    EXPECT_EQ(timer.RemainingDisplay(), QStringLiteral("4:59")) << "a moment after the start";

    for (int tick = 1; tick <= 299; ++tick) {
        // The first step is 999 ms so that, with the 1 ms above, every tick lands on a whole
        // second from the start. Each of the 299 ticks raises Ticked and one bump while the state
        // stays Running.
        TickAfter(tick == 1 ? 999ms : 1s);
        ASSERT_EQ(timer.State(), CountdownTimerService::Running) << "tick " << tick;
        ASSERT_EQ(ticked, tick);
        ASSERT_EQ(timerBumps, 1 + tick);
    }
    EXPECT_EQ(changed, 1) << "ticks are not changes of state";
    // 1 ms + 999 ms + 298 s = 299 s have passed, so exactly one second is left.
    EXPECT_EQ(timer.RemainingDisplay(), QStringLiteral("0:01"));
    clock.Advance(500ms);
    EXPECT_EQ(timer.RemainingDisplay(), QStringLiteral("0:00")) << "during the last second";

    // The two 500 ms steps reach exactly five minutes, and this 300th tick ends the run.
    TickAfter(500ms);
    EXPECT_EQ(timer.State(), CountdownTimerService::Idle);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(ticked, 299) << "the completing tick raises Changed, not Ticked";
    // 301 bumps are one for Start, 299 for ticks and one for completion.
    EXPECT_EQ(timerBumps, 301);
    EXPECT_FALSE(timer.IsTicking());

    // Once Idle, further ticks raise nothing and bump nothing.
    TickAfter(1s);
    TickAfter(1s);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(ticked, 299);
    EXPECT_EQ(timerBumps, 301);
}

TEST_F(CountdownTimerServiceTest, ZeroOrNegativeDurationSchedulesNothingAndEndsOnTheFirstTick)
{
    for (const milliseconds duration : { 0ms, -5'000ms }) {
        // Both durations share the fixture, so the log and the Changed count start over for each
        // duration.
        log.clear();
        changed = 0;
        timer.Start(duration);
        // Start still removes any pending and delivered notification but schedules none.
        EXPECT_TRUE(notifications.Pending.empty());
        EXPECT_FALSE(log.filter(QStringLiteral("RemovePending")).isEmpty()) << "still cancels";
        EXPECT_TRUE(log.filter(QStringLiteral("Add")).isEmpty());
        EXPECT_EQ(timer.RemainingDisplay(), QStringLiteral("0:00"));

        TickAfter(1s);
        EXPECT_EQ(timer.State(), CountdownTimerService::Idle) << duration.count();
        // Two changes are the Start and the end on the first tick, with no Ticked in between.
        EXPECT_EQ(changed, 2);
        EXPECT_EQ(ticked, 0);
    }
}

TEST_F(CountdownTimerServiceTest, LongestPresetAndLongerSpansNeitherOverflowNorEnd)
{
    // INT32_MAX minutes converted to milliseconds fits comfortably in the 64-bit count.
    const milliseconds longestPreset = duration_cast<milliseconds>(minutes(INT32_MAX));
    timer.Start(longestPreset);
    ASSERT_EQ(notifications.Pending.count(TimerNotificationService::Identifier), 1u);
    // The scheduled request carries the full duration, not a clamped one.
    EXPECT_EQ(notifications.Pending.at(TimerNotificationService::Identifier).After, longestPreset);
    clock.Advance(1ms);
    // 2^31 - 1 minutes are 35791394 hours and 7 minutes.
    EXPECT_EQ(timer.RemainingDisplay(), QStringLiteral("35791394:06:59"));
    TickAfter(1s);
    EXPECT_EQ(timer.State(), CountdownTimerService::Running);
    EXPECT_EQ(ticked, 1);

    // Even the largest millisecond count must not overflow the end time. After a tick it is still
    // Running with more than 1,000 years left.
    timer.Start(milliseconds::max());
    TickAfter(1s);
    EXPECT_EQ(timer.State(), CountdownTimerService::Running);
    EXPECT_GT(timer.Remaining(), duration_cast<milliseconds>(hours(24 * 365 * 1000)));
}

TEST_F(CountdownTimerServiceTest, WallClockJumpsMoveNeitherTheTimeLeftNorTheEnd)
{
    timer.Start(25min);
    for (int tick = 1; tick < 25 * 60; ++tick) {
        if (tick == 600)
            clock.JumpWall(1h);
        if (tick == 900)
            clock.JumpWall(-3h);
        TickAfter(1s);
        ASSERT_EQ(timer.State(), CountdownTimerService::Running) << "tick " << tick;
        ASSERT_EQ(timer.Remaining(), 25min - seconds(tick));
    }
    // The 1,500th tick ends the run, so 1,499 Ticked signals were raised.
    TickAfter(1s);
    EXPECT_EQ(timer.State(), CountdownTimerService::Idle);
    EXPECT_EQ(ticked, 25 * 60 - 1);
}

TEST_F(CountdownTimerServiceTest, EachActionMakesItsNotificationAndSoundCalls)
{
    // The two cancel calls for the timer notification's identifier, which every action that
    // changes state logs.
    const QStringList cancel
        = { QStringLiteral("RemovePending TavrenkTimer"), QStringLiteral("RemoveDelivered TavrenkTimer") };
    const QString changedLine = QStringLiteral("Changed");
    struct Case
    {
        const char *name;
        std::function<void()> setup;
        std::function<void()> action;
        QStringList calls;
    };
    const std::function<void()> nothing = [] {};
    // Sets a sound file and runs a one-second countdown so the sound is playing when the action
    // runs. A failing ASSERT here only leaves the lambda.
    const auto startSound = [this] {
        Settings::SetTimerSoundPath(WriteSoundFile());
        RunOneSecondCountdown();
        ASSERT_TRUE(TimerSoundService::IsPlaying());
    };
    // clang-format off
    const Case cases[] = {
        { "first Start of the run, no sound", nothing, [this] { timer.Start(5min); },
          QStringList { QStringLiteral("RequestAuthorization 6") } + cancel
              + QStringList { QStringLiteral("Add TavrenkTimer 300000 ms"), changedLine } },
        { "later Start, no sound", [this] { timer.Start(1min); }, [this] { timer.Start(5min); },
          cancel + QStringList { QStringLiteral("Add TavrenkTimer 300000 ms"), changedLine } },
        { "Start with a sound file", [this] { Settings::SetTimerSoundPath(WriteSoundFile()); },
          [this] { timer.Start(5min); }, cancel + QStringList { changedLine } },
        { "Start while the sound plays", startSound, [this] { timer.Start(5min); },
          QStringList { QStringLiteral("Stop") } + cancel + QStringList { changedLine } },
        { "Pause", [this] { timer.Start(5min); clock.Advance(90s); }, [this] { timer.Pause(); },
          cancel + QStringList { changedLine } },
        { "Resume", [this] { timer.Start(5min); clock.Advance(90'250ms); timer.Pause(); clock.Advance(1h); },
          [this] { timer.Resume(); },
          cancel + QStringList { QStringLiteral("Add TavrenkTimer 209750 ms"), changedLine } },
        { "Reset while running", [this] { timer.Start(5min); }, [this] { timer.Reset(); },
          cancel + QStringList { changedLine } },
        { "Reset while the sound plays", startSound, [this] { timer.Reset(); },
          cancel + QStringList { QStringLiteral("Stop"), changedLine } },
        { "Reset while idle", nothing, [this] { timer.Reset(); }, cancel + QStringList { changedLine } },
        { "Pause while idle", nothing, [this] { timer.Pause(); }, {} },
        { "Pause while paused", [this] { timer.Start(5min); timer.Pause(); }, [this] { timer.Pause(); }, {} },
        { "Resume while idle", nothing, [this] { timer.Resume(); }, {} },
        { "Resume while running", [this] { timer.Start(5min); }, [this] { timer.Resume(); }, {} },
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from Idle, with the notification service reset and no sound file, so
        // calls from earlier cases do not carry over.
        timer.Reset();
        TimerNotificationService::ResetForTesting();
        Settings::SetTimerSoundPath(QString());
        c.setup();
        // The log is cleared after setup, so only the action's own calls are compared.
        log.clear();
        const int bumpsBefore = timerBumps;
        c.action();
        EXPECT_EQ(log, c.calls);
        // A logged call must come with at least one bump, and an action that logs nothing must
        // bump nothing.
        EXPECT_EQ(timerBumps > bumpsBefore, !c.calls.isEmpty()) << "a no-op bumps nothing";
    }
}

TEST_F(CountdownTimerServiceTest, PauseAndResumeKeepTheRemainderExactly)
{
    timer.Start(5min);
    // After 90,250 ms the pause keeps 300,000 − 90,250 = 209,750 ms and removes the pending
    // notification.
    TickAfter(90'250ms);
    timer.Pause();
    EXPECT_EQ(timer.State(), CountdownTimerService::Paused);
    EXPECT_FALSE(timer.IsTicking());
    EXPECT_TRUE(notifications.Pending.empty());
    clock.Advance(3h);
    // Three hours paused and a tick do not reduce the kept remainder.
    TickAfter(1s);
    EXPECT_EQ(timer.Remaining(), 209'750ms);

    timer.Resume();
    EXPECT_EQ(timer.State(), CountdownTimerService::Running);
    EXPECT_TRUE(timer.IsTicking());
    // Resume schedules the notification with the exact kept remainder.
    EXPECT_EQ(notifications.Pending.at(TimerNotificationService::Identifier).After, 209'750ms);
    // One millisecond short of the end the run continues, and the final millisecond ends it, so
    // the end is not rounded early.
    clock.Advance(209'749ms);
    timer.TickForTesting();
    EXPECT_EQ(timer.State(), CountdownTimerService::Running);
    TickAfter(1ms);
    EXPECT_EQ(timer.State(), CountdownTimerService::Idle);
}

TEST_F(CountdownTimerServiceTest, TwoStartsLeaveOnePendingNotification)
{
    // The second Start replaces the first request under the same identifier, leaving one pending
    // request with the newer duration.
    timer.Start(5min);
    timer.Start(10min);
    ASSERT_EQ(notifications.Pending.size(), 1u);
    const Notifications::Request &request = notifications.Pending.at(QStringLiteral("TavrenkTimer"));
    EXPECT_EQ(request.After, 10min);
    EXPECT_EQ(request.Title, QStringLiteral("Timer finished"));
    EXPECT_EQ(request.Body, QStringLiteral("Your Tavrenk countdown is done."));
    EXPECT_TRUE(request.DefaultSound);
    EXPECT_EQ(log.filter(QStringLiteral("RequestAuthorization")).size(), 1) << "asked once per run";
    EXPECT_TRUE(TimerNotificationService::PermissionRequested());
}

TEST_F(CountdownTimerServiceTest, ChangedFollowsTheBumpAndReceiversHearItInOrder)
{
    QStringList order;
    int versionSeenByHandler = -1;
    // Handlers run in connection order. The first reads the section version inside Changed to show
    // the bump has already happened.
    QObject::connect(&timer, &CountdownTimerService::Changed, &receiver, [&] {
        order << QStringLiteral("first");
        versionSeenByHandler = PanelData::VersionOf(PanelSectionKind::Timer);
    });
    QObject::connect(&timer, &CountdownTimerService::Changed, &receiver, [&] { order << QStringLiteral("second"); });
    const int before = PanelData::VersionOf(PanelSectionKind::Timer);
    timer.Start(1min);
    EXPECT_EQ(order, (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
    EXPECT_NE(versionSeenByHandler, before) << "the section is bumped before Changed is raised";

    const int bumps = timerBumps;
    const int version = PanelData::VersionOf(PanelSectionKind::Timer);
    // RaiseChanged emits Changed again without a bump or a version change. Both handlers run a
    // second time, which makes four entries in the order list.
    timer.RaiseChanged();
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(order.size(), 4);
    EXPECT_EQ(timerBumps, bumps);
    EXPECT_EQ(PanelData::VersionOf(PanelSectionKind::Timer), version);
}

}
