#include "host/runner/deflate_stream.h"

#include "host/base/host_error.h"

namespace {

constexpr size_t kOutBytes = size_t{1} << 16;
// 15 bits of window, negative: the raw stream, without header or trailer.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;

}  // namespace

CZelDeflateStream::CZelDeflateStream(int level, Sink sink)
    : sink_(std::move(sink)), out_(kOutBytes) {
  if (deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw CZelHostError("The compression library zlib cannot start.");
  }
}

CZelDeflateStream::~CZelDeflateStream() { deflateEnd(&stream_); }

void CZelDeflateStream::Add(std::string_view bytes) {
  // zlib counts its input in uInt: large pieces go in slices.
  constexpr size_t kSlice = size_t{1} << 30;
  while (!bytes.empty()) {
    std::string_view slice = bytes.substr(0, kSlice);
    bytes.remove_prefix(slice.size());
    Run(slice, Z_NO_FLUSH);
  }
}

void CZelDeflateStream::FullFlush() { Run({}, Z_FULL_FLUSH); }

void CZelDeflateStream::Finish() { Run({}, Z_FINISH); }

void CZelDeflateStream::Run(std::string_view bytes, int flush) {
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream_.avail_in = static_cast<uInt>(bytes.size());
  for (;;) {
    stream_.next_out = out_.data();
    stream_.avail_out = static_cast<uInt>(out_.size());
    const int result = deflate(&stream_, flush);
    if (result == Z_STREAM_ERROR) throw CZelHostError("The compression library zlib failed.");
    const size_t made = out_.size() - stream_.avail_out;
    if (made > 0) sink_(std::string_view(reinterpret_cast<const char*>(out_.data()), made));
    // A flush is complete once zlib leaves room in the output; Z_FINISH once the stream ends.
    if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_out != 0) break;
  }
}
