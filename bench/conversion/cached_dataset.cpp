/*
 * Compares the arguments wanted now with the stamp on disk, and the recorded size with the file's.
 * On a match the summary is filled from the stamp alone, without opening the database. Otherwise
 * the old stamp is removed, the database built and a new stamp moved into place, in that order.
 */
#include "conversion/cached_dataset.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace zel_bench {

namespace {

using Stamp = std::map<std::string, std::string>;

std::string StampPath(const std::string& path) { return path + ".made"; }

// The stamp's lines "name value"; empty when there is none.
Stamp ReadStamp(const std::string& path) {
  Stamp stamp;
  std::ifstream in(StampPath(path));
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    // Only the first space separates, so a value may hold spaces itself.
    if (space != std::string::npos) stamp[line.substr(0, space)] = line.substr(space + 1);
  }
  return stamp;
}

// What the database must have been made from to be reused.
Stamp Arguments(const ZelDatasetOptions& options, const std::string& generator) {
  return {{"rows", std::to_string(options.rows)},
          {"seed", std::to_string(options.seed)},
          {"generator", generator}};
}

// A missing or unreadable number counts as 0, which for "bytes" leads to a new build.
uint64_t Number(const Stamp& stamp, const std::string& name) {
  auto found = stamp.find(name);
  if (found == stamp.end()) return 0;
  try {
    return std::stoull(found->second);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

ZelCachedDataset ObtainDataset(const std::string& path, const ZelDatasetOptions& options,
                               const std::string& generator) {
  ZelCachedDataset dataset;
  dataset.path = path;
  const Stamp wanted = Arguments(options, generator);
  const Stamp found = ReadStamp(path);
  bool same = !found.empty();
  // Only the wanted names are compared; the counts and the size in the stamp do not matter here.
  for (const auto& [name, value] : wanted) {
    auto at = found.find(name);
    same = same && at != found.end() && at->second == value;
  }
  std::error_code error;
  // With an error code a missing file is no exception but simply a reason to build.
  const uint64_t bytes = std::filesystem::file_size(path, error);
  if (same && !error && bytes == Number(found, "bytes") && bytes > 0) {
    dataset.reused = true;
    dataset.summary.customers = Number(found, "customers");
    dataset.summary.orders = Number(found, "orders");
    dataset.summary.file_bytes = bytes;
    return dataset;
  }

  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent path, and there is no folder to create.
  if (!folder.empty()) std::filesystem::create_directories(folder);
  // The old stamp goes first: a build that stops half-way leaves no stamp behind.
  std::filesystem::remove(StampPath(path));
  const auto start = std::chrono::steady_clock::now();
  dataset.summary = BuildDataset(path, options);
  dataset.build_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::ostringstream text;
  for (const auto& [name, value] : wanted) text << name << ' ' << value << '\n';
  text << "customers " << dataset.summary.customers << "\norders " << dataset.summary.orders
       << "\nbytes " << dataset.summary.file_bytes << '\n';
  // The stamp is written under another name and closed by the end of the block before it is
  // renamed, so a half-written one is never read as the stamp.
  const std::string temporary = StampPath(path) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text.str();
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
  }
  std::filesystem::rename(temporary, StampPath(path));
  return dataset;
}

}  // namespace zel_bench
