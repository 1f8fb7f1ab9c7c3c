/*
 * Writes files, adds up folder sizes and resolves program names for the benchmark programs, and
 * reports a failure as an exception, so callers need no checks of their own.
 */
#include "common/bench_files.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "e2e/process_runner.h"

namespace zel_bench {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The stream buffers, so a write error may show only at the flush. A failed open is caught here
  // too, because the stream stays in its failed state.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

uint64_t FolderBytes(const std::string& folder) {
  uint64_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

std::string ProgramPath(const std::string& name, const std::string& install_group) {
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) != 0) throw std::runtime_error(name + " is not a program");
    return name;
  }
  std::string path = zel_e2e::FindExecutable(name);
  if (path.empty()) {
    std::string hint;
    if (!install_group.empty()) hint = " (scripts/install-deps " + install_group + " installs it)";
    throw std::runtime_error(name + " not found on PATH" + hint);
  }
  return path;
}

}  // namespace zel_bench
