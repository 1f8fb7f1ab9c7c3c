// The generator's random numbers: SplitMix64, the same sequence from the same seed on every
// machine and library (the standard distributions are not fixed across implementations).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zel_bench {

class CZelSeededRandom {
 public:
  explicit CZelSeededRandom(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, bound), bound > 0 (the slight bias of the modulo does not matter here).
  uint64_t Below(uint64_t bound) { return Next() % bound; }
  // A number in [low, high].
  int64_t Between(int64_t low, int64_t high) {
    return low + static_cast<int64_t>(Below(static_cast<uint64_t>(high - low) + 1));
  }
  // True with the probability percent / 100.
  bool Percent(unsigned percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  uint64_t state_;
};

}  // namespace zel_bench
