/*
 * Runs a real two-second countdown on the shared service against the boot clock and the live event
 * loop. It counts Ticked signals and records when Changed reports Idle. One Ticked must come
 * before the second tick ends the run, and the end must be no earlier than two seconds after the
 * start.
 */
#include "FakeNotifications.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/CountdownTimerService.h"
#include "platform/BootClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class CountdownRealTimeTest : public TempHomeTest
{
protected:
    FakeNotifications notifications;
};

TEST_F(CountdownRealTimeTest, TwoSecondCountdownEndsOnItsSecondTickNotBeforeTwoSeconds)
{
    CountdownTimerService &timer = CountdownTimerService::Shared();
    int ticks = 0;
    BootClock::time_point endedAt {};
    QObject::connect(&timer, &CountdownTimerService::Ticked, &receiver, [&] { ++ticks; });
    QObject::connect(&timer, &CountdownTimerService::Changed, &receiver, [&] {
        if (timer.State() == CountdownTimerService::Idle)
            endedAt = BootClock::now();
    });

    const BootClock::time_point startedAt = BootClock::now();
    timer.Start(2s);
    // The 30 s is only a ceiling for slow machines; WaitUntil returns as soon as the state is
    // Idle.
    ASSERT_TRUE(WaitUntil([&] { return timer.State() == CountdownTimerService::Idle; }, 30s));
    EXPECT_EQ(ticks, 1) << "the second tick ends it";
    EXPECT_GE(endedAt - startedAt, 2s);
    EXPECT_FALSE(timer.IsTicking());
}

}
