/*
 * Walks the arguments in pairs of name and value; a value that Number or Numbers refuses inside
 * `take` throws, and ReadOptions turns that into false.
 */
#include "common/bench_options.h"

#include <exception>
#include <sstream>
#include <stdexcept>

namespace zel_bench {

bool ReadOptions(
    int argc, const char* const* argv,
    const std::function<bool(const std::string& name, const std::string& value)>& take) {
  try {
    for (int i = 1; i < argc; i += 2) {
      if (i + 1 >= argc || !take(argv[i], argv[i + 1])) return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

uint64_t Number(const std::string& text) {
  // std::stoull alone would take leading spaces and a sign, and wrap "-1" round.
  if (text.empty() || text[0] < '0' || text[0] > '9') throw std::invalid_argument(text);
  size_t used = 0;
  unsigned long long value = std::stoull(text, &used);
  // std::stoull stops at the first character that is no digit: "12x" uses 2 of 3 characters and is
  // refused.
  if (used != text.size()) throw std::invalid_argument(text);
  return value;
}

std::vector<uint64_t> Numbers(const std::string& text) {
  std::vector<uint64_t> values;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');) values.push_back(Number(item));
  return values;
}

}  // namespace zel_bench
