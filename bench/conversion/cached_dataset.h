// The seeded dataset kept between benchmark runs: built once into a folder of the build tree
// and reused while it was made with the same rows, seed and generator. A stamp file beside the
// database records these and the file's size; it is written only once the database is
// complete, so an interrupted build is never taken for a finished one.
#pragma once

#include <cstdint>
#include <string>

#include "dataset/dataset_generator.h"

namespace zel_bench {

struct ZelCachedDataset {
  std::string path;  // the SQLite database
  ZelDatasetSummary summary;
  bool reused = false;       // true: found in place, not built
  double build_seconds = 0;  // the time it took to build, when it was built
};

// Returns the dataset of `options` at `path`, building it when no stamp beside it records the
// same rows, seed and `generator` (a text that changes with the generator's code) or when the
// file's size differs from the recorded one. Creates the folder of `path` when missing.
// Throws std::runtime_error when the dataset cannot be built or the stamp not written.
ZelCachedDataset ObtainDataset(const std::string& path, const ZelDatasetOptions& options,
                               const std::string& generator);

}  // namespace zel_bench
