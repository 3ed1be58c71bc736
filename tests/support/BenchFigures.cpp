/*
 * Reads memory figures from /proc and takes the median of benchmark runs.
 */
#include "BenchFigures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The status fields are in kB: "VmRSS:   2048 kB" gives 2.0 MB, because atof skips the spaces and
// stops at the unit. A missing file or field gives 0.
double StatusMb(const char *field, long pid = 0)
{
    std::ifstream in(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::atof(line.c_str() + prefix.size()) / 1024.0;
    }
    return 0;
}

}

std::optional<double> Median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // Index size/2 picks the upper middle value: of four sorted values, the third.
    return values[values.size() / 2];
}

double ResidentMb(long pid) { return StatusMb("VmRSS", pid); }

double PeakResidentMb() { return StatusMb("VmHWM"); }

void ResetPeakResident()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}
