#pragma once

#include "platform/BootClock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// The countdown: start, pause, resume and reset, the time left, and what happens at the end (a sound when one is
// configured, else the notification scheduled at the start). Its end is a point on the boot clock, so neither a
// wall-clock change nor a suspend moves it. One shared instance; GUI thread only.
class CountdownTimerService : public QObject
{
    Q_OBJECT
public:
    static constexpr int Idle = 0;
    static constexpr int Running = 1;
    static constexpr int Paused = 2;

    static CountdownTimerService &Shared();

    // Starts over, whatever the state. A duration of zero or less ends on the first tick.
    void Start(std::chrono::milliseconds duration);
    // Only while running.
    void Pause();
    // Only while paused: starts again with the time that was left.
    void Resume();
    // In every state: ends the countdown, withdraws the notification and stops the sound.
    void Reset();

    std::chrono::milliseconds Remaining() const;
    // "4:59", "1:05:09": seconds truncated, hours only from one hour up.
    QString RemainingDisplay() const;
    int State() const { return m_state; }

    // Emits Changed without a change (a display preference moved).
    void RaiseChanged();

    // Whether the 1 s tick is scheduled.
    bool IsTicking() const { return m_tickTimer.isActive(); }
    // One tick, as the tick timer delivers it.
    void TickForTesting() { Tick(); }
    // Also disconnects every receiver of Changed and Ticked.
    static void ResetForTesting();

Q_SIGNALS:
    // Heard at once, in the order the receivers connected. Changed follows every change of state, Ticked every
    // second of a running countdown that has not ended yet.
    void Changed();
    void Ticked();

private:
    CountdownTimerService();

    void StartTick();
    void StopTick();
    void Tick();
    void Complete();
    void OnChanged();

    QTimer m_tickTimer;
    int m_state = Idle;
    // Stale after a reset or a completion; read only while the state says so.
    BootClock::time_point m_endsAt {};
    std::chrono::milliseconds m_pausedRemaining { 0 };
};
