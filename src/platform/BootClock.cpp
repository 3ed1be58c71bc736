/*
 * Reads CLOCK_BOOTTIME in whole microseconds, and adds millisecond spans to its time points,
 * clamping at the 64-bit limits instead of wrapping.
 */
#include "platform/BootClock.h"

#include <limits>
#include <time.h>

BootClock::time_point BootClock::now() noexcept
{
    timespec value {};
    ::clock_gettime(CLOCK_BOOTTIME, &value);
    // Nanoseconds are cut down, not rounded: 5 s and 999 ns give 5'000'000 µs.
    return time_point(duration(static_cast<rep>(value.tv_sec) * 1'000'000 + value.tv_nsec / 1'000));
}

BootClock::time_point BootClock::SaturatingAdd(time_point from, std::chrono::milliseconds span) noexcept
{
    constexpr rep Max = std::numeric_limits<rep>::max();
    constexpr rep Min = std::numeric_limits<rep>::min();
    const rep base = from.time_since_epoch().count();
    const int64_t milliseconds = span.count();
    rep micro = 0;
    // Converting to microseconds can overflow on its own; the result then clamps toward the span's
    // sign.
    if (__builtin_mul_overflow(milliseconds, int64_t { 1000 }, &micro))
        return time_point(duration(milliseconds > 0 ? Max : Min));
    rep sum = 0;
    if (__builtin_add_overflow(base, micro, &sum))
        return time_point(duration(micro > 0 ? Max : Min));
    return time_point(duration(sum));
}
