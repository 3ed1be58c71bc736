#include "UI/Panel/EntranceSpring.h"

#include <algorithm>
#include <cmath>

namespace {
// Decay rate and damped frequency of the spring, and the weight of the sine that gives its initial velocity.
constexpr double Decay = 12.1244;
constexpr double Frequency = 12.3693;
constexpr double SineWeight = 0.93977;
constexpr double StartScale = 0.92;
constexpr double RestTolerance = 1e-3;
} // namespace

double EntranceSpring::Offset(double seconds)
{
    return std::exp(-Decay * seconds) * (std::cos(Frequency * seconds) + SineWeight * std::sin(Frequency * seconds));
}

double EntranceSpring::ScaleAt(double seconds)
{
    if (!(seconds < Duration()))
        return 1.0;
    return 1.0 - (1.0 - StartScale) * Offset(std::max(0.0, seconds));
}

double EntranceSpring::Duration()
{
    // cos + w·sin has the amplitude √(1 + w²); the offset stays below the tolerance once that amplitude, decayed,
    // does. A single zero crossing of the offset is not the end: the spring swings past it.
    static const double duration = std::log(std::sqrt(1.0 + SineWeight * SineWeight) / RestTolerance) / Decay;
    return duration;
}
