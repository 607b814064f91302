// Clocks and order statistics shared by the benchmark's loops and its driver.
#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

namespace tolvar::bench {

// CLOCK_MONOTONIC is shared by every process on the machine, so a child's reading can be
// compared with the parent's.
inline long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

inline long long processCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

inline double secondsSince(long long startNs) {
    return static_cast<double>(monotonicNs() - startNs) * 1e-9;
}

// Linear interpolation between the closest ranks; q = 0.5 is the median.
inline double quantile(std::vector<double> v, double q) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<std::size_t>(at);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

inline double median(const std::vector<double>& v) { return quantile(v, 0.5); }

}  // namespace tolvar::bench
