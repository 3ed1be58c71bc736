#pragma once

#include "platform/BootClock.h"

#include <functional>
#include <memory>

class QTimer;

// Calls a function once the shared clock's boot time reaches a deadline. It waits in short slices and reads the
// clock again after each, so a machine that slept wakes the deadline at most one slice late, and a span of any
// length never becomes a Qt timer interval (those are int milliseconds). GUI thread only.
class DeadlineTimer
{
public:
    explicit DeadlineTimer(std::function<void()> onDue);
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer &) = delete;
    DeadlineTimer &operator=(const DeadlineTimer &) = delete;

    // Arms for the deadline, replacing an earlier one. A deadline already passed comes due at the next turn of
    // the event loop, never inside this call.
    void Start(BootClock::time_point deadline);
    void Stop();
    bool IsActive() const { return m_active; }

    // Every armed timer reads the clock now and fires when due (tests call it after moving the clock).
    static void RecheckAll();

    // The longest single wait before the clock is read again.
    static constexpr std::chrono::milliseconds MaxSlice { 5000 };

private:
    void ArmSlice();
    void Check();

    std::function<void()> m_onDue;
    std::unique_ptr<QTimer> m_timer;
    BootClock::time_point m_deadline {};
    bool m_active = false;
};
