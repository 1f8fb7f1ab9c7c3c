/*
 * Writes bytes to one POSIX descriptor, at once or gathered in a buffer, and throws failures as an
 * errno with a mapped cause. Pieces go from Append into the buffer and through Flush to
 * WriteThrough, the one place that calls write; Write flushes first so that older pieces stay
 * ahead. Create or OpenForAppend must have succeeded before Write or Append, which otherwise
 * throw.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

int FileCauseFromErrno(int error) {
  switch (error) {
    case 0:
      return kFileNone;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EISDIR:
      return kFileBadPath;
    case EMFILE:
    case ENFILE:
      return kFileTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
      return kFileAccessDenied;
    case EBADF:
      return kFileInvalidHandle;
    case EBUSY:
      return kFileRemoveCurrentDir;
    case ESPIPE:
    case EOVERFLOW:
      return kFileBadSeek;
    case EIO:
      return kFileHardIO;
    case ETXTBSY:
      return kFileSharingViolation;
    case ENOLCK:
    case EDEADLK:
      return kFileLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kFileDiskFull;
    default:
      return kFileGeneric;
  }
}

namespace {

[[noreturn]] void ThrowErrno(int error) { throw CZelFileError{FileCauseFromErrno(error), error}; }

}  // namespace

CZelFile::~CZelFile() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const CZelFileError&) {
    // A destructor never throws; the file is closed all the same.
  }
  ::close(fd_);
}

void CZelFile::Create(const ZelString& path) {
  if (fd_ >= 0) Close();
  std::string p = zel::ToUtf8(path);
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) ThrowErrno(errno);
  // The mode given to open counts only for a newly created file, so an existing one gets it here.
  if (::fchmod(fd, 0600) != 0 && errno != EPERM) {
    // Saved first, because close may overwrite errno.
    int error = errno;
    ::close(fd);
    ThrowErrno(error);
  }
  fd_ = fd;
  kept_ = 0;
  written_ = 0;
}

void CZelFile::OpenForAppend(const ZelString& path) {
  if (fd_ >= 0) Close();
  std::string p = zel::ToUtf8(path);
  int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno);
  // The end offset is the file's present length and seeds written_, so GetLength counts the old
  // bytes too.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    int error = errno;
    ::close(fd);
    ThrowErrno(error);
  }
  fd_ = fd;
  kept_ = 0;
  written_ = static_cast<uint64_t>(end);
}

void CZelFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw CZelFileError{kFileInvalidHandle, EBADF};
  Flush();
  WriteThrough(bytes);
}

void CZelFile::Append(std::string_view bytes) {
  if (fd_ < 0) throw CZelFileError{kFileInvalidHandle, EBADF};
  // Without memory for the buffer every piece is written at once; a piece that would fill an
  // empty buffer is, too.
  if (buffer_ == nullptr) buffer_.reset(new (std::nothrow) char[kBufferBytes]);
  while (!bytes.empty()) {
    if (buffer_ == nullptr || (kept_ == 0 && bytes.size() >= kBufferBytes)) {
      WriteThrough(bytes);
      return;
    }
    // With 1,048,000 bytes kept and 1,000 given, 576 fill the buffer and are flushed with it; the
    // other 424 start the empty buffer.
    const size_t n = std::min(bytes.size(), kBufferBytes - kept_);
    std::memcpy(buffer_.get() + kept_, bytes.data(), n);
    kept_ += n;
    bytes.remove_prefix(n);
    if (kept_ == kBufferBytes) Flush();
  }
}

void CZelFile::Flush() {
  if (kept_ == 0) return;
  const size_t kept = kept_;
  kept_ = 0;  // dropped also when the write fails: the failure is reported, not retried
  WriteThrough(std::string_view(buffer_.get(), kept));
}

void CZelFile::WriteThrough(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may store only part of the bytes, so the loop goes on with the rest; written_ grows by
    // what was stored, and stays right if a later round throws.
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) throw CZelFileError{kFileDiskFull, ENOSPC};
    written_ += static_cast<uint64_t>(n);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void CZelFile::Close() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const CZelFileError&) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  int fd = fd_;
  // Cleared before the close, so that after a throw the object counts as closed and the destructor
  // does not close the same number again.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

bool CZelFile::Exists(const ZelString& path) {
  struct stat st;
  return ::stat(zel::ToUtf8(path).c_str(), &st) == 0;
}
