/*
 * Takes the manifest line out of a runner, passes it with the test build's text to RunnerText, and
 * overwrites the runner in place with the result.
 */
#include "e2e/crash_point_runner.h"

#include <fstream>
#include <stdexcept>

#include "e2e/file_text.h"
#include "host/runner/runner_file.h"

#ifndef ZEL_RUNNER_CRASH_POINTS
#error "ZEL_RUNNER_CRASH_POINTS names the runner's test build (host/runner/CMakeLists.txt)"
#endif

namespace zel_e2e {

void UseCrashPointRunner(const std::string& runner_path) {
  const std::string runner = ReadFile(runner_path);
  // The manifest is the line after the opening of its nowdoc.
  const std::string open = "<<<'ZELMANIFEST'\n";
  const size_t start = runner.find(open);
  // A missing opening carries npos into `end`, so one check covers both failures; an unreadable
  // runner, read as empty, ends there too.
  const size_t end = start == std::string::npos ? start : runner.find('\n', start + open.size());
  if (end == std::string::npos) {
    throw std::runtime_error("no manifest line after <<<'ZELMANIFEST' in " + runner_path);
  }
  // Leaves out the newline: with start 100 and end 150, the 17-byte opening gives 33 bytes from
  // 117.
  const std::string manifest = runner.substr(start + open.size(), end - start - open.size());
  const std::string test_build = ReadFile(ZEL_RUNNER_CRASH_POINTS);
  if (test_build.empty()) {
    throw std::runtime_error(std::string("the runner's test build ") + ZEL_RUNNER_CRASH_POINTS +
                             " cannot be read");
  }
  const std::string text = RunnerText(test_build, manifest);
  // Truncates the runner, so both inputs are checked before this.
  std::ofstream out(runner_path, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing here brings out a failed open or buffered write, which the destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + runner_path);
}

}  // namespace zel_e2e
