// The output script is written to a temporary file beside its final name and renamed into
// place only when it is complete: a failed conversion leaves an existing file untouched and
// no temporary file behind.
#pragma once

#include <string>

class CZelAtomicOutput {
 public:
  // Creates a temporary file with a unique name in the folder of `target`, readable and
  // writable by its owner only (0600). With `copy_existing` it starts as a copy of `target`
  // when that exists (for appending to it). Throws CZelHostError naming the file.
  CZelAtomicOutput(const std::string& target, bool copy_existing);
  CZelAtomicOutput(const CZelAtomicOutput&) = delete;
  CZelAtomicOutput& operator=(const CZelAtomicOutput&) = delete;
  // Removes the temporary file unless it was committed; never throws.
  ~CZelAtomicOutput();

  // The file to write to. It stays closed here: the writer opens it by this name.
  const std::string& TempPath() const { return temp_path_; }
  const std::string& TargetPath() const { return target_; }

  // Flushes the temporary file to disk and renames it to the target, replacing what was there.
  // REQUIRES: the writer has closed the file. Throws CZelHostError; after a failure the
  // temporary file is gone and the target is as it was.
  void Commit();
  // Removes the temporary file now; the target stays as it was.
  void Discard();
  bool Committed() const { return committed_; }

 private:
  std::string target_;
  std::string temp_path_;
  bool committed_ = false;
  bool removed_ = false;
};
