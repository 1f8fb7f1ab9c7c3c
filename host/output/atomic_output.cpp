/*
 * Builds the script in a temporary file in the target's own folder and swaps it in with a rename,
 * which replaces the target in one step because both names lie on one file system. The constructor
 * tries a file without a name first and falls back to a named one; hidden_ records which, and
 * discarding and committing branch on it. The writer fills the file through its path, and then
 * Commit syncs it, renames it and syncs the folder. Commit and Discard each end the object's work,
 * marked by committed_ or removed_, so the destructor's Discard does nothing after either.
 */
#include "host/output/atomic_output.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"

namespace {

// Writes all of `size` bytes; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t size) {
  // One write may take fewer bytes than asked: if 4096 of 65536 are taken, the next turn starts at
  // byte 4096 with 61440 left.
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      // A signal came before any byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Copies the file at `from` into the open `to`, which sentences call `to_shown`; an absent
// `from` copies nothing.
void CopyInto(const std::string& from, int to, const std::string& to_shown) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    // Appending to a target that does not exist yet simply starts with an empty file.
    if (errno == ENOENT) return;
    throw CZelHostError("The output file " + Quoted(from) +
                        " cannot be read for appending: " + ErrnoReason(errno) + ".");
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept before close, which may set errno itself and so change the reason given in the
      // sentence.
      int error = errno;
      ::close(in);
      throw CZelHostError("The output file " + Quoted(from) +
                          " cannot be read for appending: " + ErrnoReason(error) + ".");
    }
    if (got == 0) break;
    if (!WriteAll(to, buffer.data(), static_cast<size_t>(got))) {
      int error = errno;
      ::close(in);
      throw CZelHostError(to_shown + " cannot be written: " + ErrnoReason(error) + ".");
    }
  }
  ::close(in);
}

// Six letters or digits, unpredictable, for the name a hidden file is linked to.
std::string RandomSuffix() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    bits = (static_cast<uint64_t>(std::time(nullptr)) * 2654435761u) ^
           (static_cast<uint64_t>(::getpid()) << 20) ^ reinterpret_cast<uintptr_t>(&bits);
  }
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    // Takes the base-62 digits of the number from the lowest up: 63 gives 1, then 1, then zeros,
    // hence "BBAAAA". Six digits need less than 36 bits, so 64 are ample.
    suffix += kLetters[bits % 62];
    bits /= 62;
  }
  return suffix;
}

// The new name is an entry of the folder, which syncing the file alone need not bring to disk.
// Failures are ignored, since the target has already been replaced.
void SyncFolder(const std::string& folder) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

CZelAtomicOutput::CZelAtomicOutput(const std::string& target, bool copy_existing, ZelTempFile kind)
    : target_(target) {
  std::filesystem::path path(target);
  std::filesystem::path folder = path.parent_path();
  // A target such as "out/" has no last part, and neither has an empty one. A bare "out.php"
  // passes, but has an empty parent, for which "." stands below.
  if (path.filename().empty()) {
    throw CZelHostError("The output file " + Quoted(target) + " names a folder, not a file.");
  }
  const std::string folder_name = folder.empty() ? std::string(".") : folder.string();
  int fd = -1;
  if (kind == ZelTempFile::kHiddenWhereSupported && OpenHidden(folder_name)) {
    fd = fd_;
  } else {
    fd = MakeNamed(folder_name, path.filename().string());
  }
  try {
    if (copy_existing) CopyInto(target, fd, Shown());
  } catch (...) {
    // A constructor that throws never gets its destructor run, so the temporary file must be
    // removed here.
    Discard();
    // For a hidden file fd is the same descriptor as fd_, which Discard has just closed; a named
    // file's descriptor is held only here.
    if (!hidden_) ::close(fd);
    throw;
  }
  // The open descriptor is all that keeps a file without a name in existence, so it stays open
  // until Commit or Discard. A named file is closed, since its path is enough to open it again.
  if (hidden_) return;
  if (::close(fd) != 0) {
    int error = errno;
    Discard();
    throw CZelHostError(Shown() + " cannot be written: " + ErrnoReason(error) + ".");
  }
}

CZelAtomicOutput::~CZelAtomicOutput() { Discard(); }

bool CZelAtomicOutput::OpenHidden(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;  // not supported here: a named file takes its place
  // The writer opens the file again by its name in /proc; without /proc it cannot.
  std::string proc_name = "/proc/self/fd/" + std::to_string(fd);
  struct stat held {};
  struct stat named {};
  // Device and inode must agree, which proves that the /proc path leads to this very file and not
  // merely to something that exists.
  if (::fstat(fd, &held) != 0 || ::stat(proc_name.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  hidden_ = true;
  temp_path_ = proc_name;
  return true;
}

int CZelAtomicOutput::MakeNamed(const std::string& folder, const std::string& name) {
  std::string templ = (std::filesystem::path(folder) / ("." + name + ".tmp-XXXXXX")).string();
  // No signal between the making and the registration.
  CZelSignalHold hold;
  // Replaces the six X in place, so templ holds the real name only after this call.
  int fd = ::mkstemp(templ.data());  // mode 0600
  if (fd < 0) {
    throw CZelHostError("No temporary file can be made beside the output file " + Quoted(target_) +
                        ": " + ErrnoReason(errno) + ".");
  }
  temp_path_ = templ;
  try {
    cleanup_ = std::make_unique<CZelInterruptCleanup>(temp_path_);
  } catch (...) {
    ::close(fd);
    ::unlink(temp_path_.c_str());
    removed_ = true;
    throw;
  }
  return fd;
}

std::string CZelAtomicOutput::Shown() const {
  if (hidden_) return "The temporary file beside the output file " + Quoted(target_);
  return "The temporary file " + Quoted(temp_path_);
}

// Can be called repeatedly and from every failure path: the first call does the work and later
// ones return at once.
void CZelAtomicOutput::Discard() {
  if (committed_ || removed_) return;
  if (hidden_) {
    ::close(fd_);  // its last link: the file is gone
    fd_ = -1;
  } else {
    // Removal and unregistration form one step, so no ending signal finds a path registered that
    // is no longer ours.
    CZelSignalHold hold;
    ::unlink(temp_path_.c_str());
    cleanup_.reset();
  }
  removed_ = true;
}

void CZelAtomicOutput::Commit() {
  if (committed_ || removed_) {
    throw CZelHostError("The output file " + Quoted(target_) + " was already " +
                        (committed_ ? "completed." : "given up."));
  }
  std::filesystem::path folder = std::filesystem::path(target_).parent_path();
  const std::string folder_name = folder.empty() ? std::string(".") : folder.string();
  if (hidden_) {
    CommitHidden(folder_name, std::filesystem::path(target_).filename().string());
  } else {
    CommitNamed();
  }
  // Set only after the rename has succeeded; a commit that throws has already discarded the
  // temporary file.
  committed_ = true;
  // Make the rename itself durable; a failure here changes nothing that can be undone.
  SyncFolder(folder_name);
}

void CZelAtomicOutput::CommitHidden(const std::string& folder, const std::string& name) {
  // The data reaches the disk before the file gets a name, so a crash cannot leave the target's
  // name on contents that were not yet written.
  if (::fsync(fd_) != 0) {
    int error = errno;
    Discard();
    throw CZelHostError("The output file " + Quoted(target_) +
                        " cannot be completed: " + ErrnoReason(error) + ".");
  }
  // A file without a name cannot replace another: it gets a unique name first, which the
  // rename then moves over the target. No ending signal comes between the two.
  CZelSignalHold hold;
  std::string linked;
  // Starting as EEXIST lets the first attempt run. Only a name already taken leads to another
  // suffix, up to 100 attempts; any other error ends the loop at once.
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    linked = (std::filesystem::path(folder) / ("." + name + ".tmp-" + RandomSuffix())).string();
    // temp_path_ is a symbolic link in /proc; AT_SYMLINK_FOLLOW links the file behind it, whereas
    // without the flag the link itself would be meant, which lies on another file system.
    error = ::linkat(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) == 0
                ? 0
                : errno;
  }
  if (error != 0) {
    Discard();
    throw CZelHostError("The output file " + Quoted(target_) +
                        " cannot be completed: " + ErrnoReason(error) + ".");
  }
  if (::rename(linked.c_str(), target_.c_str()) != 0) {
    error = errno;
    ::unlink(linked.c_str());
    Discard();
    throw CZelHostError("The output file " + Quoted(target_) +
                        " cannot be put in place: " + ErrnoReason(error) + ".");
  }
  ::close(fd_);
  fd_ = -1;
}

void CZelAtomicOutput::CommitNamed() {
  // The writer's descriptor is closed by now, so the file is opened again just to sync it; fsync
  // covers the file's data whichever descriptor wrote it.
  int fd = ::open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    Discard();
    throw CZelHostError("The output file " + Quoted(target_) +
                        " cannot be completed: " + ErrnoReason(error) + ".");
  }
  ::close(fd);
  CZelSignalHold hold;  // the name is forgotten as it stops being ours
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    Discard();
    throw CZelHostError("The output file " + Quoted(target_) +
                        " cannot be put in place: " + ErrnoReason(error) + ".");
  }
  cleanup_.reset();
}
