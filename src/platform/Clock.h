#pragma once

#include "platform/BootClock.h"

#include <chrono>

// Where the program reads the time. Spans and deadlines use the boot clock; the wall clock is only for dates
// shown to people. Tests put a clock they move by hand in its place.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual BootClock::time_point BootNow() const = 0;
    virtual std::chrono::system_clock::time_point WallNow() const = 0;

    static Clock &Shared();
    // Replaces the shared clock (tests); nullptr restores the system's. The caller keeps ownership. Call
    // DeadlineTimer::RecheckAll after moving a replacement, as armed deadlines only look at it when they wake.
    static void SetForTesting(Clock *clock);
};
