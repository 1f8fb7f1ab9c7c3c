// Removal of an unfinished conversion's files when the process is stopped by a signal: every
// signal that a handler can catch and whose default action ends the process (SIGHUP, SIGINT,
// SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, the real-time
// signals ..., and the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). The handler removes
// every registered file, folder of files or empty folder, then lets the signal take the course
// it would have taken without the handler: the process ends by it, with its exit status and
// core dump.
#pragma once

#include <signal.h>

#include <string>

// What a registered path is.
enum class ZelCleanupKind {
  kFile,
  kEmptyFolder,      // removed after the files and the folders of files
  kFolderWithFiles,  // a folder and the files directly in it (no subfolders), any number
};

class CZelInterruptCleanup {
 public:
  // Registers `path` (made absolute here) for removal while this object lives, and installs
  // the handlers on first use. A signal that is ignored then (a run under nohup) stays
  // ignored; a handler installed before ours runs after the removal. Throws CZelHostError when
  // the path is too long or too many paths are registered.
  CZelInterruptCleanup(const std::string& path, ZelCleanupKind kind);
  // A file, or with `folder` an empty folder.
  explicit CZelInterruptCleanup(const std::string& path, bool folder = false)
      : CZelInterruptCleanup(path, folder ? ZelCleanupKind::kEmptyFolder : ZelCleanupKind::kFile) {}
  CZelInterruptCleanup(const CZelInterruptCleanup&) = delete;
  CZelInterruptCleanup& operator=(const CZelInterruptCleanup&) = delete;
  // Unregisters the path; the file itself is left alone (its owner removes or keeps it).
  ~CZelInterruptCleanup();

 private:
  int slot_;
};

// Holds back the signals that end the process (not the faults) while it lives, so that a file
// is made and registered, or put in place and forgotten, in one step that no handler splits. A
// signal that comes meanwhile is delivered when the hold ends. Holds nest.
class CZelSignalHold {
 public:
  CZelSignalHold();
  CZelSignalHold(const CZelSignalHold&) = delete;
  CZelSignalHold& operator=(const CZelSignalHold&) = delete;
  ~CZelSignalHold();

 private:
  sigset_t previous_;
};
