/*
 * Drives TimerSoundService through a fake clock, fake players and a countdown fixture; sound plays
 * when a countdown finishes. A stored length above zero loops the sound until a stop timer fires,
 * 0 reads as ten seconds and -1 plays once until the player finishes. A finish or failure releases
 * the player only after posted events are drained, and an older player's end is ignored. The sound
 * file is checked both when a countdown starts and when it ends.
 */
#include "CountdownFixture.h"

#include "Services/Settings.h"
#include "Services/TimerNotificationService.h"
#include "Services/TimerSoundService.h"
#include "platform/DeadlineTimer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <climits>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

class TimerSoundServiceTest : public CountdownFixture
{
protected:
    // Configures a fresh sound file and length, runs a one-second countdown to its end, and
    // insists that a player exists and is playing.
    void PlaySoundAtTheEnd(int soundSeconds)
    {
        Settings::SetTimerSoundPath(WriteSoundFile());
        Settings::SetTimerSoundSeconds(soundSeconds);
        RunOneSecondCountdown();
        ASSERT_TRUE(TimerSoundService::IsPlaying());
        ASSERT_NE(players.Current(), nullptr);
    }
};

TEST_F(TimerSoundServiceTest, LoopedSoundStopsAfterItsSecondsWithABump)
{
    struct Case
    {
        int stored;
        seconds plays;
    };
    // A stored 0 reads as ten seconds.
    for (const Case c : { Case { 0, 10s }, Case { 3, 3s } }) {
        SCOPED_TRACE(c.stored);
        timer.Reset();
        log.clear();
        PlaySoundAtTheEnd(c.stored);
        EXPECT_EQ(log.filter(QStringLiteral("Play")), QStringList { QStringLiteral("Play Forever tone.wav") });
        // One millisecond short of the length the sound still plays; the final millisecond stops
        // it, releases the player, logs "Stop" and bumps once.
        clock.Advance(c.plays - 1ms);
        DrainPosted();
        EXPECT_TRUE(TimerSoundService::IsPlaying());
        const int bumps = timerBumps;
        clock.Advance(1ms);
        EXPECT_FALSE(TimerSoundService::IsPlaying());
        EXPECT_EQ(players.Current(), nullptr) << "released";
        EXPECT_EQ(log.last(), QStringLiteral("Stop"));
        EXPECT_EQ(timerBumps, bumps + 1);
    }
}

TEST_F(TimerSoundServiceTest, SinglePassStopsWhenThePlayerFinishes)
{
    PlaySoundAtTheEnd(-1);
    EXPECT_EQ(log.filter(QStringLiteral("Play")), QStringList { QStringLiteral("Play Once tone.wav") });
    // A day passes with no stop, because a single pass has no stop timer.
    clock.Advance(24h);
    EXPECT_TRUE(TimerSoundService::IsPlaying()) << "no stop timer for a single pass";

    const int bumps = timerBumps;
    // Finish only posts the release; the player stays until DrainPosted, so the service never
    // destroys a player inside its own callback.
    players.Current()->Finish();
    EXPECT_NE(players.Current(), nullptr) << "released later, not inside the player's own event";
    DrainPosted();
    EXPECT_EQ(players.Current(), nullptr);
    EXPECT_FALSE(TimerSoundService::IsPlaying());
    EXPECT_EQ(timerBumps, bumps + 1);
}

TEST_F(TimerSoundServiceTest, AFailureReportedLaterStopsTheSound)
{
    PlaySoundAtTheEnd(30);
    const int bumps = timerBumps;
    players.Current()->Fail();
    DrainPosted();
    EXPECT_EQ(players.Current(), nullptr);
    EXPECT_FALSE(TimerSoundService::IsPlaying());
    EXPECT_EQ(timerBumps, bumps + 1);
    // After the failure the old stop timer must not fire, so 30 further seconds log nothing.
    log.clear();
    clock.Advance(30s);
    EXPECT_TRUE(log.isEmpty()) << "the stop timer went with the player";
}

TEST_F(TimerSoundServiceTest, AnOlderPlayersEndDoesNotStopANewerSound)
{
    for (const bool failure : { false, true }) {
        SCOPED_TRACE(failure ? "failure" : "finish");
        timer.Reset();
        PlaySoundAtTheEnd(-1);
        FakeSoundPlayers::Player *older = players.Current();
        // Copies the older player's callback before the next completion replaces that player, so
        // it can be fired late.
        const std::function<void()> olderEnd = failure ? older->Failed : older->Finished;

        RunOneSecondCountdown(); // the next completion replaces the sound
        FakeSoundPlayers::Player *newer = players.Current();
        ASSERT_NE(newer, nullptr);
        // The late end must leave the newer player and its sound untouched.
        olderEnd();
        DrainPosted();
        EXPECT_EQ(players.Current(), newer);
        EXPECT_TRUE(TimerSoundService::IsPlaying());
    }
}

TEST_F(TimerSoundServiceTest, StartDuringTheSoundStopsItAtOnce)
{
    PlaySoundAtTheEnd(10);
    // Starting a new countdown stops the sound and cancels its stop timer at once.
    timer.Start(5min);
    EXPECT_FALSE(TimerSoundService::IsPlaying());
    EXPECT_EQ(players.Current(), nullptr);
    log.clear();
    clock.Advance(10s);
    EXPECT_TRUE(log.isEmpty()) << "the old stop timer is gone";
}

TEST_F(TimerSoundServiceTest, StopWithoutAPlayerBumpsNothing)
{
    const int bumps = timerBumps;
    TimerSoundService::Stop();
    EXPECT_EQ(timerBumps, bumps);
}

TEST_F(TimerSoundServiceTest, NoPlayableFileGivesSilenceAndTheCountdownStillEnds)
{
    const QString folder = home.Home() + QStringLiteral("/sounds");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = WriteSoundFile();
    const QString linkToFile = home.Home() + QStringLiteral("/link.wav");
    const QString linkToFolder = home.Home() + QStringLiteral("/link-dir");
    ASSERT_TRUE(QFile::link(file, linkToFile));
    ASSERT_TRUE(QFile::link(folder, linkToFolder));

    struct Case
    {
        QString path;
        bool configured;
    };
    // An empty path, a missing file, a folder and a link to a folder are not configured; a file
    // and a link to a file are.
    const Case cases[] = {
        { QString(), false }, { home.Home() + QStringLiteral("/missing.wav"), false },
        { folder, false },    { linkToFolder, false },
        { file, true },       { linkToFile, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Settings::SetTimerSoundPath(c.path);
        EXPECT_EQ(TimerSoundService::Configured(), c.configured);
    }

    for (const QString &path : { home.Home() + QStringLiteral("/missing.wav"), folder }) {
        SCOPED_TRACE(path.toStdString());
        Settings::SetTimerSoundPath(path);
        const int created = players.CreatedCount();
        // Without a playable file the countdown still reaches Idle with two change signals and no
        // player is created.
        changed = 0;
        RunOneSecondCountdown();
        EXPECT_EQ(timer.State(), CountdownTimerService::Idle);
        EXPECT_EQ(changed, 2);
        EXPECT_EQ(players.CreatedCount(), created);
        EXPECT_FALSE(TimerSoundService::IsPlaying());
    }

    // A file the platform cannot make a player for.
    Settings::SetTimerSoundPath(file);
    // Even when player creation is refused, the countdown ends normally, in silence.
    players.RefuseToCreate(true);
    changed = 0;
    RunOneSecondCountdown();
    EXPECT_EQ(changed, 2);
    EXPECT_FALSE(TimerSoundService::IsPlaying());
}

TEST_F(TimerSoundServiceTest, TheSoundFileIsLookedAtBothAtStartAndAtTheEnd)
{
    // Deleted in between: neither a notification nor a sound.
    const QString file = WriteSoundFile();
    // A file present at start means no notification is queued, so deleting it before the end
    // leaves neither a notification nor a sound.
    Settings::SetTimerSoundPath(file);
    timer.Start(1s);
    ASSERT_TRUE(QFile::remove(file));
    TickAfter(1s);
    EXPECT_EQ(timer.State(), CountdownTimerService::Idle);
    EXPECT_TRUE(notifications.Pending.empty());
    EXPECT_EQ(players.CreatedCount(), 0);

    // Chosen after a notification-backed start: both.
    Settings::SetTimerSoundPath(QString());
    timer.Start(1s);
    Settings::SetTimerSoundPath(WriteSoundFile(QStringLiteral("late.wav")));
    TickAfter(1s);
    EXPECT_EQ(notifications.Pending.count(TimerNotificationService::Identifier), 1u);
    EXPECT_TRUE(TimerSoundService::IsPlaying());
    EXPECT_EQ(log.filter(QStringLiteral("Play")).last(), QStringLiteral("Play Forever late.wav"));
}

TEST_F(TimerSoundServiceTest, TheLongestSoundLengthNeitherOverflowsNorEndsEarly)
{
    // INT_MAX seconds in milliseconds is far beyond int range, so the length must not wrap into a
    // short or past deadline.
    PlaySoundAtTheEnd(INT_MAX);
    // Rechecking every deadline timer must not end the sound early.
    DeadlineTimer::RecheckAll();
    DrainPosted();
    EXPECT_TRUE(TimerSoundService::IsPlaying());
    clock.Advance(seconds(INT_MAX) - 1s);
    EXPECT_TRUE(TimerSoundService::IsPlaying());
    clock.Advance(1s);
    EXPECT_FALSE(TimerSoundService::IsPlaying());
}

}
