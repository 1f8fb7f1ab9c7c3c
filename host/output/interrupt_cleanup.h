// Removal of an unfinished conversion's files when the process is stopped by a signal
// (SIGINT, SIGTERM, SIGHUP): the handler removes every registered file or empty folder, then
// lets the signal end the process as it would have.
#pragma once

#include <string>

class CZelInterruptCleanup {
 public:
  // Registers `path` (made absolute here) for removal while this object lives, and installs
  // the handlers on first use. `folder` registers an empty folder, removed after the files.
  // Throws CZelHostError when the path is too long or too many paths are registered.
  explicit CZelInterruptCleanup(const std::string& path, bool folder = false);
  CZelInterruptCleanup(const CZelInterruptCleanup&) = delete;
  CZelInterruptCleanup& operator=(const CZelInterruptCleanup&) = delete;
  // Unregisters the path; the file itself is left alone (its owner removes or keeps it).
  ~CZelInterruptCleanup();

 private:
  int slot_;
};
