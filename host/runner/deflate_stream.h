// A raw deflate stream (RFC 1951: the blocks alone, without a zlib or gzip wrapping) made by zlib
// from bytes given in pieces and handed on in pieces as it grows, so that a part of any size is
// compressed in bounded memory. Streams deflated apart, each but the last ended by FullFlush,
// joined one after the other form one stream: the body of one gzip member.
#pragma once

#include <zlib.h>

#include <functional>
#include <string_view>
#include <vector>

class CZelDeflateStream {
 public:
  using Sink = std::function<void(std::string_view compressed)>;

  // `level` as zlib's (1: fastest). Throws CZelHostError when zlib cannot start.
  CZelDeflateStream(int level, Sink sink);
  CZelDeflateStream(const CZelDeflateStream&) = delete;
  CZelDeflateStream& operator=(const CZelDeflateStream&) = delete;
  ~CZelDeflateStream();

  void Add(std::string_view bytes);
  // Ends the blocks so far on a byte boundary, none of them final, and forgets what came before
  // (Z_FULL_FLUSH): another stream may follow these bytes.
  void FullFlush();
  // Ends the stream with its final block; nothing may be added afterwards.
  void Finish();

 private:
  void Run(std::string_view bytes, int flush);

  z_stream stream_{};
  Sink sink_;
  std::vector<unsigned char> out_;
};
