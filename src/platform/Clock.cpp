/*
 * Shared returns the clock stored by SetForTesting while one is set, otherwise a single
 * function-local clock that reads the system's clocks directly.
 */
#include "platform/Clock.h"

#include <atomic>

namespace {

class SystemClock final : public Clock
{
public:
    BootClock::time_point BootNow() const override { return BootClock::now(); }
    std::chrono::system_clock::time_point WallNow() const override { return std::chrono::system_clock::now(); }
};

// Atomic, so Shared reads the replacement without a lock.
std::atomic<Clock *> g_override { nullptr };

}

Clock &Clock::Shared()
{
    if (Clock *fake = g_override.load())
        return *fake;
    static SystemClock system;
    return system;
}

void Clock::SetForTesting(Clock *clock) { g_override.store(clock); }
