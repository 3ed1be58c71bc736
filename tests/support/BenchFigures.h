#pragma once

#include <optional>
#include <vector>

// Figures the benchmarks print.

// The middle value of the runs (the upper one of the two middle values of an even count); none without runs.
std::optional<double> Median(std::vector<double> values);

// This process's memory as the kernel counts it, in MB: what it holds now (or another process's, by its id), and
// the most it held since the peak was last reset (0 where the kernel does not tell).
double ResidentMb(long pid = 0);
double PeakResidentMb();
// Starts the peak over at what the process holds now.
void ResetPeakResident();
