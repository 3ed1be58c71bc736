#include "CountdownFixture.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "Services/TimerSoundService.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

class TimerSoundThreadsTest : public CountdownFixture
{
};

// Sound back-ends may report the end of a sound from their own threads; the service must only post from there
// and touch its player on the GUI thread.
TEST_F(TimerSoundThreadsTest, AnEndReportedFromAnotherThreadStopsTheSoundOnTheGuiThread)
{
    for (const bool failure : { false, true }) {
        SCOPED_TRACE(failure ? "failure" : "finish");
        Settings::SetTimerSoundPath(WriteSoundFile());
        Settings::SetTimerSoundSeconds(-1);
        RunOneSecondCountdown();
        ASSERT_TRUE(TimerSoundService::IsPlaying());
        const std::function<void()> end = failure ? players.Current()->Failed : players.Current()->Finished;
        const int bumps = timerBumps;

        std::thread backend([end] { end(); });
        // The GUI thread keeps reading the sound's state while the report comes in.
        const bool stopped = WaitUntil([&] {
            (void)TimerSoundService::IsPlaying();
            return players.Current() == nullptr;
        });
        backend.join();
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(TimerSoundService::IsPlaying());
        EXPECT_EQ(timerBumps, bumps + 1);
    }
}

}
