// The output script is written to a temporary file beside its final name and put in place
// only when it is complete: a failed conversion leaves an existing file untouched and no
// temporary file behind. Where the file system allows, the temporary file has no name at all
// until then (O_TMPFILE), so that not even a process killed by SIGKILL leaves the unfinished
// script, which holds the password, behind.
#pragma once

#include <memory>
#include <string>

#include "host/output/interrupt_cleanup.h"

// How the temporary file is made.
enum class ZelTempFile {
  kHiddenWhereSupported,  // without a name where the file system allows it, else named
  kNamed,                 // a named file beside the target, removed on the ending signals
};

class CZelAtomicOutput {
 public:
  // Creates the temporary file in the folder of `target`, readable and writable by its owner
  // only (0600). A named one gets a unique name and is registered for removal when a signal
  // ends the process (CZelInterruptCleanup). With `copy_existing` it starts as a copy of
  // `target` when that exists (for appending to it). Throws CZelHostError naming the file.
  CZelAtomicOutput(const std::string& target, bool copy_existing,
                   ZelTempFile kind = ZelTempFile::kHiddenWhereSupported);
  CZelAtomicOutput(const CZelAtomicOutput&) = delete;
  CZelAtomicOutput& operator=(const CZelAtomicOutput&) = delete;
  // Removes the temporary file unless it was committed; never throws.
  ~CZelAtomicOutput();

  // The path by which the writer opens the temporary file (the writer opens it by this name):
  // the named file beside the target, or for a hidden one "/proc/self/fd/N", which names it in
  // this process only and only while this object holds it.
  const std::string& TempPath() const { return temp_path_; }
  const std::string& TargetPath() const { return target_; }
  // The temporary file has no name in the folder.
  bool Hidden() const { return hidden_; }

  // Flushes the temporary file to disk and puts it in place of the target, replacing what was
  // there in one step (a hidden file is linked to a unique name and renamed; signals that end
  // the process wait until it is done). REQUIRES: the writer has closed the file. Throws
  // CZelHostError; after a failure the temporary file is gone and the target is as it was.
  void Commit();
  // Removes the temporary file now; the target stays as it was.
  void Discard();
  bool Committed() const { return committed_; }

 private:
  // Opens a hidden temporary file in `folder`; false where the file system or /proc does not
  // allow it.
  bool OpenHidden(const std::string& folder);
  // Makes a named temporary file in `folder` and registers it; throws CZelHostError.
  int MakeNamed(const std::string& folder, const std::string& name);
  // The temporary file as sentences name it.
  std::string Shown() const;
  void CommitHidden(const std::string& folder, const std::string& name);
  void CommitNamed();

  std::string target_;
  std::string temp_path_;
  bool hidden_ = false;
  int fd_ = -1;  // the hidden file, held open until it is committed or discarded
  std::unique_ptr<CZelInterruptCleanup> cleanup_;  // the named file's registration
  bool committed_ = false;
  bool removed_ = false;
};
