#include "Services/TimerSoundService.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "platform/Clock.h"
#include "platform/DeadlineTimer.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"
#include "platform/SoundPlayer.h"

#include <QFileInfo>

#include <cstdint>
#include <memory>

namespace {

struct SoundState
{
    std::unique_ptr<SoundPlayer> player;
    // Tells players apart: a new player may be given the address of one already freed.
    uint64_t playerSerial = 0;
    DeadlineTimer stopTimer { [] { TimerSoundService::Stop(); } };
};

SoundState &State()
{
    // Never destroyed: the player and the timer must not outlive the event loop at exit.
    static SoundState *const state = new SoundState;
    return *state;
}

bool IsPlayableFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}

bool TimerSoundService::Configured() { return IsPlayableFile(Settings::TimerSoundPath()); }

bool TimerSoundService::IsPlaying()
{
    Q_ASSERT(MainThread::IsCurrent());
    const SoundState &state = State();
    return state.player && state.player->IsPlaying();
}

void TimerSoundService::PlayCompletionSound()
{
    Q_ASSERT(MainThread::IsCurrent());
    Stop();
    const QString path = Settings::TimerSoundPath();
    if (!IsPlayableFile(path)) {
        if (!path.isEmpty())
            qCWarning(lcTimer) << "The timer sound" << path << "is not a file; no sound is played";
        return;
    }
    std::unique_ptr<SoundPlayer> player = SoundPlayer::Create(path);
    if (!player) {
        qCWarning(lcTimer) << "No sound player could be made for" << path << "; no sound is played";
        return;
    }

    SoundState &state = State();
    const uint64_t serial = ++state.playerSerial;
    // Posted, so the player is never released inside its own event; guarded, so an older player's end or
    // failure never cuts off a newer sound.
    const auto stopIfStillPlaying = [serial] {
        MainThread::Post([serial] {
            if (State().player && State().playerSerial == serial)
                Stop();
        });
    };
    player->Failed = stopIfStillPlaying;
    // Zero was already read as ten; below zero means a single pass.
    const int seconds = Settings::TimerSoundSeconds();
    SoundPlayer &playing = *player;
    state.player = std::move(player);
    if (seconds < 0) {
        playing.Finished = stopIfStillPlaying;
        playing.Play(SoundPlayer::Loops::Once);
    } else {
        playing.Play(SoundPlayer::Loops::Forever);
        const std::chrono::milliseconds length(static_cast<int64_t>(seconds) * 1000);
        state.stopTimer.Start(BootClock::SaturatingAdd(Clock::Shared().BootNow(), length));
    }
}

void TimerSoundService::Stop()
{
    Q_ASSERT(MainThread::IsCurrent());
    SoundState &state = State();
    state.stopTimer.Stop();
    if (!state.player)
        return;
    std::unique_ptr<SoundPlayer> player = std::move(state.player);
    player->Stop();
    player.reset();
    PanelData::Bump(PanelSectionKind::Timer);
}

void TimerSoundService::ResetForTesting()
{
    SoundState &state = State();
    state.stopTimer.Stop();
    state.player.reset();
}
