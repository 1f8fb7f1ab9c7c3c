/*
 * Takes times from the steady clock, which setting the system clock does not move, and sorts a
 * copy of the values for their median.
 */
#include "common/bench_figures.h"

#include <algorithm>

namespace zel_bench {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace zel_bench
