#include "host/runner/runner_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/runner/runner_contract.h"

namespace {

namespace fs = std::filesystem;

// Denies every request to the folder: Apache 2.4 and 2.2 alike.
constexpr std::string_view kHtaccess =
    "# The data parts hold every row of the database: no request may read them.\n"
    "<IfModule mod_authz_core.c>\n"
    "  Require all denied\n"
    "</IfModule>\n"
    "<IfModule !mod_authz_core.c>\n"
    "  Order allow,deny\n"
    "  Deny from all\n"
    "</IfModule>\n";

std::string FolderOf(const std::string& path) {
  fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// Whether `name` is one that a data folder holds: a part's ("part-0001.php") or a fixed file's.
bool IsDataFolderEntry(std::string_view name) {
  if (name == kHtaccessFile || name == kIndexFile) return true;
  if (!name.starts_with(kPartFilePrefix) || !name.ends_with(kPartFileSuffix)) return false;
  name.remove_prefix(kPartFilePrefix.size());
  name.remove_suffix(kPartFileSuffix.size());
  return name.size() >= static_cast<size_t>(kPartFileDigits) &&
         name.find_first_not_of("0123456789") == std::string_view::npos;
}

// A sentence when `data_path` exists and is not a data folder of an earlier conversion; empty
// when it is one or does not exist.
std::string ForeignDataFolder(const std::string& data_path) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(data_path, error);
  if (!fs::exists(status)) return "";
  if (!fs::is_directory(status)) {
    return "The data folder " + Quoted(data_path) +
           " of the runner exists and is not a folder; move it away or choose another output.";
  }
  for (const auto& entry : fs::directory_iterator(data_path, error)) {
    const std::string name = entry.path().filename().string();
    if (!IsDataFolderEntry(name) || !entry.is_regular_file()) {
      return "The folder " + Quoted(data_path) + " holds " + Quoted(name) +
             ", which is not a data part of a conversion: it would be replaced with the folder; "
             "move it away or choose another output.";
    }
  }
  if (error) {
    return "The data folder " + Quoted(data_path) +
           " cannot be read: " + ErrnoReason(error.value()) + ".";
  }
  return "";
}

void WriteWhole(const std::string& path, std::string_view bytes, const std::string& shown) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    std::string reason = (error == ENOSPC || error == EFBIG || error == EDQUOT)
                             ? std::string("the disk is full")
                             : ErrnoReason(error);
    throw CZelHostError(shown + " cannot be written: " + reason + ".");
  };
  if (fd < 0) fail(errno);
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail(written < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  if (::fsync(fd) != 0) fail(errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(errno);
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Exchanges the two existing folders: in one step where the file system can, else by moving
// `b` aside first. False with the reason in `error`; both are then as they were.
bool Exchange(const std::string& a, const std::string& b, int& error) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return false;
  const std::string aside = a + ".old";
  if (::rename(b.c_str(), aside.c_str()) != 0) {
    error = errno;
    return false;
  }
  if (::rename(a.c_str(), b.c_str()) != 0) {
    error = errno;
    ::rename(aside.c_str(), b.c_str());
    return false;
  }
  ::rename(aside.c_str(), a.c_str());
  return true;
}

}  // namespace

std::string DataFolderOf(const std::string& runner_path) {
  fs::path path(runner_path);
  fs::path stem = path.stem().empty() ? path.filename() : path.stem();
  return (path.parent_path() / (stem.string() + std::string(kDataFolderSuffix))).string();
}

CZelRunnerOutput::CZelRunnerOutput(const std::string& runner_path)
    : runner_path_(runner_path), data_path_(DataFolderOf(runner_path)) {
  if (fs::path(runner_path).filename().empty()) {
    throw CZelHostError("The output file " + Quoted(runner_path) + " names a folder, not a file.");
  }
  if (fs::path(runner_path).extension() == kDataFolderSuffix) {
    throw CZelHostError("The output file " + Quoted(runner_path) +
                        " ends with .data, as its data folder beside it is named; choose a name "
                        "ending with .php.");
  }
  if (std::string foreign = ForeignDataFolder(data_path_); !foreign.empty()) {
    throw CZelHostError(foreign);
  }
  // Built by appending: GCC 12 warns falsely of -Wrestrict in Release for "." + name + "...".
  std::string temp_name = ".";
  temp_name.append(DataFolderName()).append(".tmp-XXXXXX");
  std::string templ = (fs::path(FolderOf(runner_path)) / temp_name).string();
  CZelSignalHold hold;  // no signal between the making of the folder and its registration
  if (!::mkdtemp(templ.data())) {
    throw CZelHostError("No temporary folder can be made beside the output file " +
                        Quoted(runner_path) + ": " + ErrnoReason(errno) + ".");
  }
  temp_folder_ = templ;
  try {
    temp_cleanup_ =
        std::make_unique<CZelInterruptCleanup>(temp_folder_, ZelCleanupKind::kFolderWithFiles);
  } catch (...) {
    ::rmdir(temp_folder_.c_str());
    throw;
  }
}

CZelRunnerOutput::~CZelRunnerOutput() {
  if (!committed_) RemoveTempFolder();
}

std::string CZelRunnerOutput::DataFolderName() const {
  return fs::path(data_path_).filename().string();
}

void CZelRunnerOutput::RemoveTempFolder() {
  if (!temp_cleanup_) return;
  std::error_code ignored;
  fs::remove_all(temp_folder_, ignored);
  CZelSignalHold hold;
  temp_cleanup_.reset();
}

void CZelRunnerOutput::Commit(std::string_view runner_text) {
  WriteWhole((fs::path(temp_folder_) / kHtaccessFile).string(), kHtaccess,
             "The data folder's " + std::string(kHtaccessFile) + " beside " + Quoted(runner_path_));
  WriteWhole((fs::path(temp_folder_) / kIndexFile).string(), "",
             "The data folder's " + std::string(kIndexFile) + " beside " + Quoted(runner_path_));
  SyncFolder(temp_folder_);
  CZelAtomicOutput runner(runner_path_, false);
  WriteWhole(runner.TempPath(), runner_text, "The runner " + Quoted(runner_path_));

  // The folder may have changed since the start.
  if (std::string foreign = ForeignDataFolder(data_path_); !foreign.empty()) {
    throw CZelHostError(foreign);
  }
  {
    // No ending signal between the data folder's move and the runner's.
    CZelSignalHold hold;
    bool exchanged = false;
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(data_path_, ignored))) {
      if (::rename(temp_folder_.c_str(), data_path_.c_str()) != 0) {
        throw CZelHostError("The data folder " + Quoted(data_path_) +
                            " cannot be put in place: " + ErrnoReason(errno) + ".");
      }
      temp_cleanup_.reset();  // nothing is left under the temporary name
    } else if (int error = 0; Exchange(temp_folder_, data_path_, error)) {
      // The temporary name now holds the earlier data, still registered for removal.
      exchanged = true;
    } else {
      throw CZelHostError("The data folder " + Quoted(data_path_) +
                          " cannot be put in place: " + ErrnoReason(error) + ".");
    }
    try {
      runner.Commit();
    } catch (...) {
      // The runner stays as it was, so the data folder goes back too.
      if (exchanged) {
        int ignored_error = 0;
        Exchange(temp_folder_, data_path_, ignored_error);
      } else {
        ::rename(data_path_.c_str(), temp_folder_.c_str());
        temp_cleanup_ =
            std::make_unique<CZelInterruptCleanup>(temp_folder_, ZelCleanupKind::kFolderWithFiles);
      }
      throw;
    }
    committed_ = true;
  }
  SyncFolder(FolderOf(runner_path_));
  // The earlier data, now under the temporary name.
  RemoveTempFolder();
}
