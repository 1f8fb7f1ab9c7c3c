#include "host/output/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"

namespace {



// Writes all of `size` bytes; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Copies the file at `from` into the open `to`; an absent `from` copies nothing.
void CopyInto(const std::string& from, int to, const std::string& to_path) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    if (errno == ENOENT) return;
    throw CZelHostError("The output file " + Quoted(from) + " cannot be read for appending: " +
                        ErrnoReason(errno) + ".");
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(in);
      throw CZelHostError("The output file " + Quoted(from) + " cannot be read for appending: " +
                          ErrnoReason(error) + ".");
    }
    if (got == 0) break;
    if (!WriteAll(to, buffer.data(), static_cast<size_t>(got))) {
      int error = errno;
      ::close(in);
      throw CZelHostError("The temporary file " + Quoted(to_path) + " cannot be written: " +
                          ErrnoReason(error) + ".");
    }
  }
  ::close(in);
}

}  // namespace

CZelAtomicOutput::CZelAtomicOutput(const std::string& target, bool copy_existing)
    : target_(target) {
  std::filesystem::path path(target);
  std::filesystem::path folder = path.parent_path();
  if (path.filename().empty()) {
    throw CZelHostError("The output file " + Quoted(target) + " names a folder, not a file.");
  }
  const std::string temp_name = "." + path.filename().native() + ".tmp-XXXXXX";
  std::string templ =
      ((folder.empty() ? std::filesystem::path(".") : folder) / temp_name).string();
  int fd = ::mkstemp(templ.data());  // mode 0600
  if (fd < 0) {
    throw CZelHostError("No temporary file can be made beside the output file " + Quoted(target) +
                        ": " + ErrnoReason(errno) + ".");
  }
  temp_path_ = templ;
  try {
    if (copy_existing) CopyInto(target, fd, temp_path_);
  } catch (...) {
    ::close(fd);
    ::unlink(temp_path_.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temp_path_.c_str());
    throw CZelHostError("The temporary file " + Quoted(temp_path_) + " cannot be written: " +
                        ErrnoReason(error) + ".");
  }
}

CZelAtomicOutput::~CZelAtomicOutput() { Discard(); }

void CZelAtomicOutput::Discard() {
  if (committed_ || removed_) return;
  ::unlink(temp_path_.c_str());
  removed_ = true;
}

void CZelAtomicOutput::Commit() {
  if (committed_ || removed_) {
    throw CZelHostError("The output file " + Quoted(target_) + " was already " +
                        (committed_ ? "completed." : "given up."));
  }
  int fd = ::open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    Discard();
    throw CZelHostError("The output file " + Quoted(target_) + " cannot be completed: " +
                        ErrnoReason(error) + ".");
  }
  ::close(fd);
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    Discard();
    throw CZelHostError("The output file " + Quoted(target_) + " cannot be put in place: " +
                        ErrnoReason(error) + ".");
  }
  committed_ = true;
  // Make the rename itself durable; a failure here changes nothing that can be undone.
  std::filesystem::path folder = std::filesystem::path(target_).parent_path();
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
