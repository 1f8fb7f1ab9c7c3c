#include "host/runner/data_part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/runner/gzip_stream.h"
#include "host/runner/sha256.h"

namespace {

// The reason of a failed write, as the script's writer words a full disk or a file-size limit.
std::string WriteReason(int error) {
  if (error == ENOSPC || error == EFBIG || error == EDQUOT) return "the disk is full";
  return ErrnoReason(error);
}

// The open part file: all writes or a sentence naming it.
class CZelPartOutput {
 public:
  explicit CZelPartOutput(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) Fail(errno);
  }
  CZelPartOutput(const CZelPartOutput&) = delete;
  CZelPartOutput& operator=(const CZelPartOutput&) = delete;
  ~CZelPartOutput() {
    if (fd_ >= 0) ::close(fd_);
  }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) Fail(written < 0 ? errno : ENOSPC);
      bytes.remove_prefix(static_cast<size_t>(written));
      bytes_ += written;
    }
  }
  // Back to the first `size` bytes.
  void Truncate(int64_t size) {
    if (::ftruncate(fd_, size) != 0 || ::lseek(fd_, size, SEEK_SET) < 0) Fail(errno);
    bytes_ = size;
  }
  void Close() {
    int fd = fd_;
    fd_ = -1;
    if (::fsync(fd) != 0 || ::close(fd) != 0) Fail(errno);
  }
  int64_t Bytes() const { return bytes_; }

 private:
  [[noreturn]] void Fail(int error) {
    throw CZelHostError("The data part " + Quoted(path_) +
                        " cannot be written: " + WriteReason(error) + ".");
  }

  std::string path_;
  int fd_ = -1;
  int64_t bytes_ = 0;
};

// Calls `take` with the bytes of the file at `path`, in pieces.
template <typename Take>
void ReadPieces(const std::string& path, Take take) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw CZelHostError("The SQL text " + Quoted(path) + " cannot be read: " + ErrnoReason(errno) +
                        ".");
  }
  std::vector<char> buffer(size_t{1} << 20);
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      throw CZelHostError("The SQL text " + Quoted(path) +
                          " cannot be read: " + ErrnoReason(error) + ".");
    }
    if (got == 0) break;
    take(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  ::close(fd);
}

}  // namespace

std::string DataPartName(int64_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "part-" + digits + ".php";
}

ZelDataPart WriteDataPartFile(const std::string& scratch, const std::string& target,
                              std::string_view head, bool compress) {
  ZelDataPart part;
  part.file = std::filesystem::path(target).filename().string();
  CZelPartOutput out(target);
  out.Write(kPartExitLine);
  CZelSha256 gzip_hash;
  gzip_hash.Add(kPartExitLine);
  const int64_t text_start = out.Bytes();

  if (compress) {
    // The gzip member goes straight into the file; when it does not pay, the plain text
    // replaces it.
    CZelGzipStream gzip(kGzipLevel, [&](std::string_view bytes) {
      out.Write(bytes);
      gzip_hash.Add(bytes);
    });
    auto take = [&](std::string_view bytes) {
      part.sql_bytes += static_cast<int64_t>(bytes.size());
      gzip.Add(bytes);
    };
    take(head);
    ReadPieces(scratch, take);
    gzip.Finish();
    const int64_t gzip_bytes = out.Bytes() - text_start;
    part.gzip = gzip_bytes * 100 <= part.sql_bytes * kGzipPaysPercent;
    if (part.gzip) {
      part.sha256 = gzip_hash.HexDigest();
    } else {
      out.Truncate(text_start);
    }
  }
  if (!part.gzip) {
    part.sql_bytes = 0;
    CZelSha256 hash;
    hash.Add(kPartExitLine);
    auto take = [&](std::string_view bytes) {
      part.sql_bytes += static_cast<int64_t>(bytes.size());
      hash.Add(bytes);
      out.Write(bytes);
    };
    take(head);
    ReadPieces(scratch, take);
    part.sha256 = hash.HexDigest();
  }
  part.bytes = out.Bytes();
  out.Close();
  return part;
}
