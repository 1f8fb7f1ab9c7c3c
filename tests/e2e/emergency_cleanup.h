// The last-resort clean-up of the end-to-end tests: child processes and temporary folders still
// registered when the process ends by exit() or by a fatal signal (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE) are stopped (SIGTERM, wait, SIGKILL) and removed.
// The orderly path (destructors, the test environment's tear-down) unregisters them first.
#pragma once

#include <sys/types.h>

#include <string>

namespace zel_e2e {

// Registers a child process of ours to be stopped. A few slots only; when all are taken the
// child is not covered (the server still ends with this process, see SpawnBackground).
void WatchChild(pid_t pid);
void UnwatchChild(pid_t pid);

// Registers a folder to be removed with everything in it, after the children have stopped.
// Folders whose path does not fit the fixed storage are not covered.
void WatchFolder(const std::string& path);
void UnwatchFolder(const std::string& path);

}  // namespace zel_e2e
