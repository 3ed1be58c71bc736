#pragma once

#include <chrono>
#include <cstdint>

// Time since boot, suspend included (CLOCK_BOOTTIME). Spans measured on it neither stop while the machine
// sleeps, as the steady clock does, nor jump with the wall clock. Microseconds keep even spans of thousands of
// years inside 64 bits.
struct BootClock
{
    using rep = int64_t;
    using period = std::micro;
    using duration = std::chrono::microseconds;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;

    // from + span, held at the clock's ends instead of overflowing.
    static time_point SaturatingAdd(time_point from, std::chrono::milliseconds span) noexcept;
};
