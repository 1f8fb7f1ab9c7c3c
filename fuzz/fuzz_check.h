// What the harnesses share: the check of an invariant, which aborts (a crash to libFuzzer, a
// failed test to the replay), and the views of the input bytes as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text.h"

// Aborts with the condition and its place when `condition` does not hold.
#define ZEL_FUZZ_CHECK(condition)                                                            \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

namespace zel::fuzz {

// The input as bytes.
inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input as UTF-16 units, two bytes each (low byte first; an odd last byte is dropped):
// this view reaches every unit, lone surrogates and zeros included, which FromUtf8 never makes.
inline ZelString Units(const uint8_t* data, size_t size) {
  ZelString units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return units;
}

}  // namespace zel::fuzz
