// One gzip member (RFC 1952) made by zlib from bytes given in pieces, handed on in pieces as it
// grows, so that a part of any size is compressed in bounded memory.
#pragma once

#include <zlib.h>

#include <functional>
#include <string_view>
#include <vector>

class CZelGzipStream {
 public:
  using Sink = std::function<void(std::string_view compressed)>;

  // `level` as zlib's (1: fastest). Throws CZelHostError when zlib cannot start.
  CZelGzipStream(int level, Sink sink);
  CZelGzipStream(const CZelGzipStream&) = delete;
  CZelGzipStream& operator=(const CZelGzipStream&) = delete;
  ~CZelGzipStream();

  void Add(std::string_view bytes);
  // Ends the member (the trailer with CRC-32 and size); nothing may be added afterwards.
  void Finish();

 private:
  void Run(std::string_view bytes, int flush);

  z_stream stream_{};
  Sink sink_;
  std::vector<unsigned char> out_;
};
