// A fresh folder of its own in the system's temporary folder, removed with everything in it
// when the object goes (or, after a fatal signal, by the emergency clean-up; after SIGKILL, by
// the next run that makes a folder with the same prefix).
#pragma once

#include <string>

namespace zel_e2e {

class TempFolder {
 public:
  // Creates "<temporary folder>/<prefix>XXXXXX" with owner-only rights.
  // Throws std::runtime_error when it cannot be created.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // Removes the folder now; later calls do nothing. Never throws.
  void Remove() noexcept;

 private:
  std::string path_;
  bool removed_ = false;
};

}  // namespace zel_e2e
