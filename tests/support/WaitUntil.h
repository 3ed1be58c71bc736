#pragma once

#include <chrono>
#include <functional>

// Processes Qt events in small slices until the predicate holds; false when the deadline passes first.
// The deadline is a generous upper bound, never an expected duration.
bool WaitUntil(const std::function<bool()> &predicate, std::chrono::milliseconds deadline = std::chrono::seconds(10));
