/*
 * Makes a folder with a fresh name and removes it again, and also clears what dead processes left
 * behind. The constructor first deletes folders of the same prefix whose recorded process is gone,
 * then makes its own, has it watched for the emergency clean-up and writes its process number into
 * it. The destructor goes through Remove, whose flag lets the deletion run once.
 */
#include "e2e/temp_folder.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "e2e/emergency_cleanup.h"

namespace zel_e2e {

namespace {

namespace fs = std::filesystem;

// Each folder names the process that made it, so that a later run can remove the folders of a
// run that was killed outright (SIGKILL leaves no chance to clean up).
constexpr const char* kOwnerFile = ".owner";

void RemoveFoldersOfDeadOwners(const fs::path& base, const std::string& prefix) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !entry.is_directory(error)) continue;
    std::ifstream owner(entry.path() / kOwnerFile);
    long pid = 0;
    // A folder without a readable number stays: its process may have made it and not yet written
    // the number.
    if (!(owner >> pid) || pid <= 0 || pid == ::getpid()) continue;
    // Signal 0 only asks whether the process exists. EPERM would mean a live process of another
    // user, so ESRCH alone counts as dead.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      owner.close();
      fs::remove_all(entry.path(), error);
    }
  }
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) throw std::runtime_error("no temporary folder: " + error.message());
  RemoveFoldersOfDeadOwners(base, prefix);
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("cannot create a folder like " + pattern + ": " +
                             std::strerror(errno));
  }
  path_ = buffer.data();
  WatchFolder(path_);
  std::ofstream(fs::path(path_) / kOwnerFile) << ::getpid() << "\n";
}

TempFolder::~TempFolder() { Remove(); }

void TempFolder::Remove() noexcept {
  if (removed_) return;
  removed_ = true;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  UnwatchFolder(path_);
}

}  // namespace zel_e2e
