// zel_bench_dataset: writes the benchmarks' seeded dataset into a SQLite file.
//   zel_bench_dataset OUT.db [--rows N] [--scale K] [--seed S]
// --rows is the size at scale 1 (default 1,000,000 rows in all), --scale multiplies it.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "dataset/dataset_generator.h"

namespace {

// Returns the exit status for a wrong command line, 2, so that main can return the call directly;
// a failed build exits with 1.
int Usage() {
  std::fprintf(stderr,
               "usage: zel_bench_dataset OUT.db [--rows N] [--scale K] [--seed S]\n"
               "  --rows N   rows in all at scale 1, a fifth of them customers (default 1000000)\n"
               "  --scale K  multiplies the rows (default 1)\n"
               "  --seed S   the seed of the values (default 20261224)\n");
  return 2;
}

// Reads a whole decimal number; false when the text is not one.
bool ReadNumber(const char* text, unsigned long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  // strtoull alone would skip leading spaces and accept a sign, turning "-1" into a huge number,
  // so the first character must be a digit. The end check rejects "12x", and errno a number that
  // does not fit.
  return end != text && *end == '\0' && text[0] >= '0' && text[0] <= '9' && errno == 0;
}

}  // namespace

int main(int argc, char** argv) {
  zel_bench::ZelDatasetOptions options;
  unsigned long long scale = 1;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that comes last, without a value, fails this test and ends in Usage, because its
    // leading '-' also keeps it from being taken as the path.
    if ((arg == "--rows" || arg == "--scale" || arg == "--seed") && i + 1 < argc) {
      unsigned long long value = 0;
      // Steps over the value as well. Zero is accepted as a seed only.
      if (!ReadNumber(argv[++i], value) || (value == 0 && arg != "--seed")) return Usage();
      if (arg == "--rows") options.rows = value;
      if (arg == "--scale") scale = value;
      if (arg == "--seed") options.seed = value;
    } else if (path.empty() && !arg.empty() && arg[0] != '-') {
      path = arg;
    } else {
      return Usage();
    }
  }
  if (path.empty()) return Usage();
  // Multiplied after the loop, so --rows and --scale may come in either order: --scale 3 alone
  // gives 3,000,000 rows.
  options.rows *= scale;
  try {
    auto start = std::chrono::steady_clock::now();
    zel_bench::ZelDatasetSummary summary = zel_bench::BuildDataset(path, options);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The casts match %llu whatever type uint64_t is on the platform; a megabyte here is 1,000,000
    // bytes.
    std::printf("%s: %llu customers, %llu orders, %.1f MB, seed %llu, %.1f s\n", path.c_str(),
                static_cast<unsigned long long>(summary.customers),
                static_cast<unsigned long long>(summary.orders), summary.file_bytes / 1e6,
                static_cast<unsigned long long>(options.seed), seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zel_bench_dataset: %s\n", e.what());
    return 1;
  }
  return 0;
}
