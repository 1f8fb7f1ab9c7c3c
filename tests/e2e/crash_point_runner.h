// The runner's test build in place of the runner that the host wrote: the kill tests end the
// runner at its crash points (ZELMYSQLPHP_CRASH_AT), which only the test build has; the runner
// that users upload has none.
#pragma once

#include <string>

namespace zel_e2e {

// Rewrites the runner at `runner_path`, as the host wrote it, into the runner's test build with
// the same manifest line. Throws std::runtime_error when the file holds no manifest line or the
// test build cannot be read.
void UseCrashPointRunner(const std::string& runner_path);

}  // namespace zel_e2e
