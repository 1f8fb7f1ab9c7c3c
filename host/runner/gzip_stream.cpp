/*
 * Compresses bytes given in pieces into one gzip member and passes the output to the sink through
 * a buffer of 64 KiB. Add and Finish both work through Run, which carries the zlib state from one
 * call to the next, so Finish comes once, after the last Add.
 */
#include "host/runner/gzip_stream.h"

#include "host/base/host_error.h"

namespace {

constexpr size_t kOutBytes = size_t{1} << 16;
// 15 bits of window, plus 16: a gzip header and trailer instead of zlib's.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

}  // namespace

CZelGzipStream::CZelGzipStream(int level, Sink sink) : sink_(std::move(sink)), out_(kOutBytes) {
  if (deflateInit2(&stream_, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw CZelHostError("The compression library zlib cannot start.");
  }
}

CZelGzipStream::~CZelGzipStream() { deflateEnd(&stream_); }

void CZelGzipStream::Add(std::string_view bytes) {
  // zlib counts its input in uInt: large pieces go in slices.
  constexpr size_t kSlice = size_t{1} << 30;
  while (!bytes.empty()) {
    std::string_view slice = bytes.substr(0, kSlice);
    bytes.remove_prefix(slice.size());
    Run(slice, Z_NO_FLUSH);
  }
}

void CZelGzipStream::Finish() { Run({}, Z_FINISH); }

void CZelGzipStream::Run(std::string_view bytes, int flush) {
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream_.avail_in = static_cast<uInt>(bytes.size());
  for (;;) {
    stream_.next_out = out_.data();
    stream_.avail_out = static_cast<uInt>(out_.size());
    const int result = deflate(&stream_, flush);
    // Z_BUF_ERROR is no failure: when output has filled the buffer exactly, the next call may have
    // nothing left to do and returns it with made at 0.
    if (result == Z_STREAM_ERROR) throw CZelHostError("The compression library zlib failed.");
    const size_t made = out_.size() - stream_.avail_out;
    if (made > 0) sink_(std::string_view(reinterpret_cast<const char*>(out_.data()), made));
    // A full buffer may mean that zlib holds more output, so the loop goes round again with the
    // buffer emptied.
    if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_out != 0) break;
  }
}
