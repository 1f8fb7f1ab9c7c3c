// The benchmarks' seeded dataset: a SQLite database of customers and their orders with the
// values that make conversion work: names in many scripts (Latin with accents, Cyrillic, Greek,
// CJK, Arabic, emoji), apostrophes, double quotes, backslashes, line breaks, NULLs, reals,
// decimals, dates and times, small blobs, a foreign key, a unique text index and an ordinary one.
// The same seed and size give the same database, byte for byte.
#pragma once

#include <cstdint>
#include <string>

namespace zel_bench {

struct ZelDatasetOptions {
  // Rows in all: a fifth customers, the rest orders.
  uint64_t rows = 1'000'000;
  uint64_t seed = 20261224;
};

struct ZelDatasetSummary {
  uint64_t customers = 0;
  uint64_t orders = 0;
  uint64_t file_bytes = 0;
};

// Writes the database to `path`, replacing a file there only once the new one is complete.
// Throws std::runtime_error with SQLite's message on failure.
ZelDatasetSummary BuildDataset(const std::string& path, const ZelDatasetOptions& options);

}  // namespace zel_bench
