/*
 * Runs the single countdown on the GUI thread. Start fixes an end point on the boot clock, and a
 * one-second precise QTimer calls Tick. Tick either bumps the timer panel and emits Ticked or,
 * once the end is reached, calls Complete. Pause freezes the time left, and Resume restarts from
 * it through Start. Every change of state passes through OnChanged, which bumps the panel and
 * emits Changed.
 */
#include "Services/CountdownTimerService.h"

#include "Services/PanelData.h"
#include "Services/TimerNotificationService.h"
#include "Services/TimerSoundService.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"

namespace {

constexpr std::chrono::milliseconds TickInterval { 1000 };

}

CountdownTimerService &CountdownTimerService::Shared()
{
    // Never destroyed: its timer must not outlive the event loop's thread data at exit.
    static CountdownTimerService *const instance = new CountdownTimerService;
    return *instance;
}

CountdownTimerService::CountdownTimerService()
{
    // Precise, so that tick k never comes before k seconds have passed and the end is seen on the right tick.
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    m_tickTimer.setInterval(TickInterval);
    connect(&m_tickTimer, &QTimer::timeout, this, &CountdownTimerService::Tick);
}

void CountdownTimerService::Start(std::chrono::milliseconds duration)
{
    Q_ASSERT(MainThread::IsCurrent());
    TimerSoundService::Stop();
    // SaturatingAdd stops a huge duration from wrapping past the clock's range; a negative
    // duration puts the end in the past, so the first tick completes.
    m_endsAt = BootClock::SaturatingAdd(Clock::Shared().BootNow(), duration);
    m_state = Running;
    // With no sound configured, the notification announces the end. With a sound, any notification
    // left from an earlier start is withdrawn so the end is not announced twice.
    if (!TimerSoundService::Configured()) {
        TimerNotificationService::RequestPermission();
        TimerNotificationService::ScheduleCompletion(duration);
    } else {
        TimerNotificationService::Cancel();
    }
    StartTick();
    OnChanged();
}

void CountdownTimerService::Pause()
{
    Q_ASSERT(MainThread::IsCurrent());
    if (m_state != Running)
        return;
    // Taken before the state changes, because Remaining reads m_endsAt only while Running.
    m_pausedRemaining = Remaining();
    m_state = Paused;
    TimerNotificationService::Cancel();
    StopTick();
    OnChanged();
}

void CountdownTimerService::Resume()
{
    Q_ASSERT(MainThread::IsCurrent());
    if (m_state != Paused)
        return;
    // Gives a new end point and a new notification for the time left; ticks restart a full second
    // from now.
    Start(m_pausedRemaining);
}

void CountdownTimerService::Reset()
{
    Q_ASSERT(MainThread::IsCurrent());
    m_state = Idle;
    TimerNotificationService::Cancel();
    TimerSoundService::Stop();
    StopTick();
    OnChanged();
}

std::chrono::milliseconds CountdownTimerService::Remaining() const
{
    using namespace std::chrono;
    switch (m_state) {
    case Running: {
        const BootClock::time_point now = Clock::Shared().BootNow();
        // Past the end but before a tick has noticed it, the time left reads zero rather than a
        // negative value.
        return m_endsAt > now ? duration_cast<milliseconds>(m_endsAt - now) : milliseconds::zero();
    }
    case Paused: return m_pausedRemaining;
    default: return milliseconds::zero();
    }
}

QString CountdownTimerService::RemainingDisplay() const
{
    // Truncated: 299,999 ms gives 299 s, shown as "4:59", and 3,909,000 ms gives "1:05:09".
    const int64_t totalSeconds = Remaining().count() / 1000;
    const int64_t hours = totalSeconds / 3600;
    const int minutes = static_cast<int>(totalSeconds / 60 % 60);
    const int seconds = static_cast<int>(totalSeconds % 60);
    const QLatin1Char zero('0');
    if (hours >= 1)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, zero).arg(seconds, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, zero);
}

void CountdownTimerService::RaiseChanged()
{
    Q_ASSERT(MainThread::IsCurrent());
    Q_EMIT Changed();
}

void CountdownTimerService::StartTick()
{
    // Restarting puts the next tick one full interval after this call.
    StopTick();
    m_tickTimer.start();
}

void CountdownTimerService::StopTick() { m_tickTimer.stop(); }

void CountdownTimerService::Tick()
{
    Q_ASSERT(MainThread::IsCurrent());
    if (m_state != Running)
        return;
    // The completing tick emits Changed through Complete, and never Ticked.
    if (Clock::Shared().BootNow() >= m_endsAt) {
        Complete();
        return;
    }
    PanelData::Bump(PanelSectionKind::Timer);
    Q_EMIT Ticked();
}

void CountdownTimerService::Complete()
{
    m_state = Idle;
    StopTick();
    if (TimerSoundService::Configured())
        TimerSoundService::PlayCompletionSound();
    OnChanged();
}

void CountdownTimerService::OnChanged()
{
    PanelData::Bump(PanelSectionKind::Timer);
    Q_EMIT Changed();
}

void CountdownTimerService::ResetForTesting()
{
    CountdownTimerService &timer = Shared();
    timer.m_tickTimer.stop();
    disconnect(&timer, &CountdownTimerService::Changed, nullptr, nullptr);
    disconnect(&timer, &CountdownTimerService::Ticked, nullptr, nullptr);
    timer.m_state = Idle;
    timer.m_endsAt = {};
    timer.m_pausedRemaining = std::chrono::milliseconds::zero();
}
