// The figures of repeated measured runs: the time since a run began, and the median of the
// repetitions.
#pragma once

#include <chrono>
#include <vector>

namespace zel_bench {

// The seconds from `start` until now.
double Seconds(std::chrono::steady_clock::time_point start);

// The median of `values`: the middle one, or the mean of the two in the middle; 0 when empty.
double Median(std::vector<double> values);

}  // namespace zel_bench
