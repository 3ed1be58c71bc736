#pragma once

#include "platform/Clock.h"

#include <chrono>

// A clock moved by hand, installed as the shared clock for its lifetime. Boot and wall time are separate, so a
// wall-clock jump leaves the boot clock alone, as on a real machine.
class FakeClock final : public Clock
{
public:
    FakeClock();
    ~FakeClock() override;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    BootClock::time_point BootNow() const override { return m_boot; }
    std::chrono::system_clock::time_point WallNow() const override { return m_wall; }

    // Time passes: both clocks move, and armed deadlines look at the new time.
    void Advance(std::chrono::microseconds span);
    // Someone sets the wall clock (or daylight saving changes); the boot clock does not move.
    void JumpWall(std::chrono::microseconds span);

private:
    BootClock::time_point m_boot;
    std::chrono::system_clock::time_point m_wall;
};
