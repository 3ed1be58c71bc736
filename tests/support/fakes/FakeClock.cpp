#include "FakeClock.h"

#include "platform/DeadlineTimer.h"

FakeClock::FakeClock()
    // Far from zero, so that code subtracting from "now" cannot pass unnoticed below the epoch.
    : m_boot(std::chrono::hours(1000))
    , m_wall(std::chrono::sys_days(std::chrono::year(2024) / 3 / 31) + std::chrono::minutes(50))
{
    Clock::SetForTesting(this);
}

FakeClock::~FakeClock() { Clock::SetForTesting(nullptr); }

void FakeClock::Advance(std::chrono::microseconds span)
{
    m_boot += span;
    m_wall += span;
    DeadlineTimer::RecheckAll();
}

void FakeClock::JumpWall(std::chrono::microseconds span)
{
    m_wall += span;
    DeadlineTimer::RecheckAll();
}
