#include "host/runner/data_part_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/runner/deflate_stream.h"
#include "host/runner/sha256.h"

namespace {

// The gzip header as zlib writes it at level 1 on Unix: deflate, no flags, no time, "fastest"
// (XFL 4), Unix (OS 3).
constexpr char kGzipHeader[] = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x04\x03";
constexpr std::string_view kGzipHeaderBytes(kGzipHeader, sizeof kGzipHeader - 1);
static_assert(kGzipHeaderBytes.starts_with(kGzipMagic));
// The header and the trailer (CRC-32 and length) around the member's deflate stream.
constexpr int64_t kGzipFrameBytes = 10 + 8;
// A head line deflated with a full flush is at most this much longer than itself: zlib stores
// a block that does not shrink (5 bytes and the line), then the flush's empty stored block (5).
constexpr int64_t kHeadDeflateSlack = 10;
// Bytes read or copied at once: a few of these per thread bound the memory of the parts.
constexpr size_t kPieceBytes = size_t{1} << 16;

const char kPartWhat[] = "The data part ";
const char kTextWhat[] = "The SQL text ";
const char kDeflatedWhat[] = "The compressed SQL text ";

// The reason of a failed write, as the script's writer words a full disk or a file-size limit.
std::string WriteReason(int error) {
  if (error == ENOSPC || error == EFBIG || error == EDQUOT) return "the disk is full";
  return ErrnoReason(error);
}

// A new file being written: all writes or a sentence naming it as `what`.
class CZelPartOutput {
 public:
  CZelPartOutput(std::string path, const char* what) : path_(std::move(path)), what_(what) {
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
  // Closes the file, first flushing it to disk when `sync`.
  void Close(bool sync) {
    int fd = fd_;
    fd_ = -1;
    if ((sync && ::fsync(fd) != 0) || ::close(fd) != 0) Fail(errno);
  }
  int64_t Bytes() const { return bytes_; }

 private:
  [[noreturn]] void Fail(int error) {
    throw CZelHostError(what_ + Quoted(path_) + " cannot be written: " + WriteReason(error) + ".");
  }

  std::string path_;
  std::string what_;
  int fd_ = -1;
  int64_t bytes_ = 0;
};

// Calls `take` with the bytes of the file at `path` (named as `what` in a failure), in pieces.
template <typename Take>
void ReadPieces(const std::string& path, const char* what, Take take) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw CZelHostError(what + Quoted(path) + " cannot be read: " + ErrnoReason(errno) + ".");
  }
  std::vector<char> buffer(kPieceBytes);
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      throw CZelHostError(what + Quoted(path) + " cannot be read: " + ErrnoReason(error) + ".");
    }
    if (got == 0) break;
    take(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  ::close(fd);
}

uint32_t Crc32(uint32_t crc, std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// `value` as four bytes, least significant first.
std::string LittleEndian32(uint32_t value) {
  std::string bytes(4, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(value & 0xff);
    value >>= 8;
  }
  return bytes;
}

// The SHA-256 of each chunk of bytes given in pieces of any size.
class CZelChunkSha256 {
 public:
  explicit CZelChunkSha256(int64_t chunk_bytes) : chunk_bytes_(chunk_bytes) {}

  void Add(std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t take =
          static_cast<size_t>(std::min<int64_t>(chunk_bytes_ - filled_, bytes.size()));
      hash_.Add(bytes.substr(0, take));
      bytes.remove_prefix(take);
      filled_ += static_cast<int64_t>(take);
      if (filled_ == chunk_bytes_) Close();
    }
  }
  // The digests, the last chunk's included.
  std::vector<std::string> Finish() {
    if (filled_ > 0) Close();
    return std::move(digests_);
  }

 private:
  void Close() {
    digests_.push_back(hash_.HexDigest());
    hash_ = CZelSha256();
    filled_ = 0;
  }

  int64_t chunk_bytes_;
  int64_t filled_ = 0;
  CZelSha256 hash_;
  std::vector<std::string> digests_;
};

}  // namespace

bool GzipPays(int64_t member_bytes, int64_t sql_bytes) {
  return member_bytes * 100 <= sql_bytes * kGzipPaysPercent;
}

ZelGzipOutlook GzipOutlook(const ZelDeflatedText& deflated, int64_t max_head_bytes) {
  // Against the share of a longer head the rule gets harder: the longest head, stored, decides
  // that it pays; the longest head costing nothing, that it does not.
  const int64_t h = max_head_bytes;
  if (GzipPays(kGzipFrameBytes + h + kHeadDeflateSlack + deflated.bytes, h + deflated.text_bytes)) {
    return ZelGzipOutlook::kPays;
  }
  if (!GzipPays(kGzipFrameBytes + deflated.bytes, h + deflated.text_bytes)) {
    return ZelGzipOutlook::kDoesNotPay;
  }
  return ZelGzipOutlook::kDepends;
}

std::string DataPartName(int64_t number) {
  std::string digits = std::to_string(number);
  const size_t width = static_cast<size_t>(kPartFileDigits);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return std::string(kPartFilePrefix) + digits + std::string(kPartFileSuffix);
}

std::string DataPartHeadLine(std::string_view conversion, int64_t number, int64_t count) {
  // In the order of the line; a value is never searched for a field.
  const std::pair<std::string_view, std::string> fields[] = {
      {"{format}", std::to_string(kFormatVersion)},
      {"{conversion}", std::string(conversion)},
      {"{part}", std::to_string(number)},
      {"{parts}", std::to_string(count)},
  };
  std::string line(kPartHeadLine);
  size_t at = 0;
  for (const auto& [field, value] : fields) {
    at = line.find(field, at);
    line.replace(at, field.size(), value);
    at += value.size();
  }
  return line;
}

ZelDeflatedText DeflateDataPartText(const std::string& text, const std::string& target) {
  ZelDeflatedText deflated;
  deflated.path = target;
  CZelPartOutput out(target, kDeflatedWhat);
  CZelDeflateStream stream(kGzipLevel, [&](std::string_view bytes) { out.Write(bytes); });
  uint32_t crc = Crc32(0, {});
  ReadPieces(text, kTextWhat, [&](std::string_view bytes) {
    crc = Crc32(crc, bytes);
    deflated.text_bytes += static_cast<int64_t>(bytes.size());
    stream.Add(bytes);
  });
  stream.Finish();
  deflated.bytes = out.Bytes();
  deflated.crc32 = crc;
  // A side file, read again within the run: it need not reach the disk.
  out.Close(false);
  return deflated;
}

ZelDataPart WriteDataPartFile(const std::string& scratch, const std::string& target,
                              std::string_view head, const ZelDeflatedText* deflated,
                              int64_t chunk_bytes) {
  ZelDataPart part;
  part.file = std::filesystem::path(target).filename().string();
  std::string head_deflated;
  if (deflated != nullptr) {
    CZelDeflateStream stream(kGzipLevel,
                             [&](std::string_view bytes) { head_deflated.append(bytes); });
    stream.Add(head);
    stream.FullFlush();
    const int64_t member =
        kGzipFrameBytes + static_cast<int64_t>(head_deflated.size()) + deflated->bytes;
    part.sql_bytes = static_cast<int64_t>(head.size()) + deflated->text_bytes;
    part.gzip = GzipPays(member, part.sql_bytes);
  }

  CZelPartOutput out(target, kPartWhat);
  CZelSha256 hash;
  CZelChunkSha256 chunks(chunk_bytes);
  auto put = [&](std::string_view bytes) {
    out.Write(bytes);
    hash.Add(bytes);
    chunks.Add(bytes);
  };
  put(kPartExitLine);
  if (part.gzip) {
    // One gzip member: the head's blocks, byte-aligned and not final, then the text's stream.
    put(kGzipHeaderBytes);
    put(head_deflated);
    int64_t copied = 0;
    ReadPieces(deflated->path, kDeflatedWhat, [&](std::string_view bytes) {
      copied += static_cast<int64_t>(bytes.size());
      put(bytes);
    });
    if (copied != deflated->bytes) {
      throw CZelHostError(kDeflatedWhat + Quoted(deflated->path) +
                          " cannot be read: it has changed since it was written.");
    }
    const uint32_t crc = static_cast<uint32_t>(
        crc32_combine(Crc32(0, head), deflated->crc32, static_cast<z_off_t>(deflated->text_bytes)));
    put(LittleEndian32(crc));
    put(LittleEndian32(static_cast<uint32_t>(part.sql_bytes)));
  } else {
    part.sql_bytes = static_cast<int64_t>(head.size());
    put(head);
    ReadPieces(scratch, kTextWhat, [&](std::string_view bytes) {
      part.sql_bytes += static_cast<int64_t>(bytes.size());
      put(bytes);
    });
  }
  part.sha256 = hash.HexDigest();
  part.chunk_sha256 = chunks.Finish();
  part.bytes = out.Bytes();
  out.Close(true);
  return part;
}
