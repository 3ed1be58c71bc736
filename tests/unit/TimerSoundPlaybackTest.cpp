/*
 * Plays a real WAV file through MediaSoundPlayer on a PulseAudioServer started for the test, and
 * skips when no sound server can run. The installed player factory wraps each real player in a
 * WatchedPlayer that counts finishes and failures and then passes them on to the service's own
 * callbacks. The tests check that a single pass ends on its own, that a looped sound ends at its
 * stop timer, and that a file that is not sound ends through a failure; each end bumps PanelData
 * once.
 */
#include "PulseAudioServer.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/TimerSoundService.h"
#include "platform/BootClock.h"
#include "platform/multimedia/MediaSoundPlayer.h"

#include <QDataStream>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A real player that notes how its sound ended.
class WatchedPlayer final : public SoundPlayer
{
public:
    // Counts shared with the test through a shared_ptr, so they stay readable whatever happens to
    // the player.
    struct Ends
    {
        int finished = 0;
        int failed = 0;
    };

    WatchedPlayer(const QString &path, std::shared_ptr<Ends> ends)
        : m_inner(std::make_unique<MediaSoundPlayer>(path))
        , m_ends(std::move(ends))
    {
        // The inner player's callbacks count first and then forward to the callbacks the service
        // set on this wrapper, if any.
        m_inner->Finished = [this] {
            ++m_ends->finished;
            if (Finished)
                Finished();
        };
        m_inner->Failed = [this] {
            ++m_ends->failed;
            if (Failed)
                Failed();
        };
    }

    void Play(Loops loops) override { m_inner->Play(loops); }
    void Stop() override { m_inner->Stop(); }
    bool IsPlaying() const override { return m_inner->IsPlaying(); }

private:
    std::unique_ptr<SoundPlayer> m_inner;
    std::shared_ptr<Ends> m_ends;
};

// A 16-bit mono PCM WAV file of a quiet tone.
void WriteTone(const QString &path, std::chrono::milliseconds length)
{
    // At 8000 samples per second, 300 ms gives 2400 samples, which is 4800 data bytes.
    constexpr int Rate = 8000;
    const int samples = static_cast<int>(Rate * length.count() / 1000);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size is 36 header bytes plus the data bytes: 4836 for the 300 ms tone.
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // A 16-byte fmt chunk: format 1 (PCM), one channel, the rate, 2 bytes per second-sample as
    // byte rate, block align 2 and 16 bits.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(Rate) << quint32(Rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        out << qint16(std::lround(3000 * std::sin(2 * M_PI * 440 * i / Rate)));
    QFile file(path);
    // A failed ASSERT only returns from WriteTone, so a write failure shows up as a test failure
    // and playback still goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
}

class TimerSoundPlaybackTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        if (!pulse.IsRunning())
            GTEST_SKIP() << "no sound server for this test: " << pulse.Error().toStdString();
        // The factory captures the shared counts by value, so every player made during the test
        // reports into the same counts.
        SoundPlayer::SetFactoryForTesting(
            [ends = ends](const QString &path) { return std::make_unique<WatchedPlayer>(path, ends); });
        const QString tone = home.Home() + QStringLiteral("/tone.wav");
        WriteTone(tone, 300ms);
        Settings::SetTimerSoundPath(tone);
        QObject::connect(&PanelData::Shared(), &PanelData::Changed, &receiver, [this] { ++bumps; });
    }

    // Stops any sound and removes the test factory so that players from this test do not leak into
    // the next one.
    void TearDown() override
    {
        TimerSoundService::Stop();
        SoundPlayer::SetFactoryForTesting({});
    }

    PulseAudioServer pulse { home.Home(), home.Runtime() };
    std::shared_ptr<WatchedPlayer::Ends> ends = std::make_shared<WatchedPlayer::Ends>();
    int bumps = 0;
};

TEST_F(TimerSoundPlaybackTest, PlaysOnceToTheEndThenLoopsUntilTheStopTimer)
{
    // -1 stored seconds means a single pass: it must end by finishing, not failing, and the
    // service must be idle after one bump.
    Settings::SetTimerSoundSeconds(-1);
    TimerSoundService::PlayCompletionSound();
    ASSERT_TRUE(WaitUntil([&] { return ends->finished + ends->failed > 0; }, 30s));
    EXPECT_EQ(ends->finished, 1);
    EXPECT_EQ(ends->failed, 0);
    ASSERT_TRUE(WaitUntil([&] { return bumps == 1; }, 30s));
    EXPECT_FALSE(TimerSoundService::IsPlaying());

    // With a one-second length the 300 ms tone loops, so the second bump can only come from the
    // stop timer at least one second later.
    Settings::SetTimerSoundSeconds(1);
    const BootClock::time_point started = BootClock::now();
    TimerSoundService::PlayCompletionSound();
    ASSERT_TRUE(WaitUntil([&] { return TimerSoundService::IsPlaying(); }, 30s));
    ASSERT_TRUE(WaitUntil([&] { return bumps == 2; }, 30s));
    EXPECT_GE(BootClock::now() - started, 1s) << "stopped by the stop timer, not before";
    EXPECT_EQ(ends->failed, 0);
    EXPECT_FALSE(TimerSoundService::IsPlaying());
}

}

namespace {

// Text saved with a .wav name makes the real player fail. The failure ends the sound long before
// the 30-second stop timer would.
TEST_F(TimerSoundPlaybackTest, AFileThatIsNotSoundEndsInSilence)
{
    const QString junk = home.Home() + QStringLiteral("/notes.wav");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("these are notes, not a sound\n");
    file.close();
    Settings::SetTimerSoundPath(junk);
    Settings::SetTimerSoundSeconds(30);

    TimerSoundService::PlayCompletionSound();
    ASSERT_TRUE(WaitUntil([&] { return bumps == 1; }, 30s)) << "the failure stops the sound";
    EXPECT_EQ(ends->failed, 1);
    EXPECT_FALSE(TimerSoundService::IsPlaying());
}

}
