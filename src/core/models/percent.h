#pragma once

// Score arithmetic shared by the app and the stand-in service, so that a
// sitting scored on the device and at the service gives the same figures.
// Plain C++ on purpose: the service does not link Qt.

#include <cmath>
#include <cstdint>

namespace zorvane {

// correct ÷ total × 100, divided first; 0 for an empty sitting.
inline double percentOf(std::int64_t correct, std::int64_t total)
{
    return total > 0 ? double(correct) / double(total) * 100.0 : 0.0;
}

// A topic's whole percent: divided first, multiplied, then rounded half away
// from zero with no allowance for floating error, so 23 of 40 (57.4999…) is 57.
inline int topicPercent(std::int64_t correct, std::int64_t total)
{
    return int(std::round(percentOf(correct, total)));
}

// A percentage as a whole number for display: nearest, halves up. The small
// allowance absorbs floating error in figures such as 29 ÷ 50 × 100
// (57.99999…) and 23 ÷ 40 × 100 (57.4999…, a true half), while 57.49 stays 57.
// Not a number gives 0.
inline std::int64_t wholePercent(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    constexpr double kAllowance = 1e-9;
    constexpr double kLimit = 9.0e15;
    const double rounded = std::floor(percent + 0.5 + kAllowance * std::fmax(1.0, std::fabs(percent)));
    return std::int64_t(std::fmax(-kLimit, std::fmin(kLimit, rounded)));
}

} // namespace zorvane
