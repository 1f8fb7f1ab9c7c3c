// One data part's file as the runner reads it: a first line that PHP stops at and the `mariadb`
// client reads as a comment, then the part's SQL text, plain or as one gzip member where that
// pays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The first line of every part, always plain. Over HTTP PHP prints "-- " and stops.
inline constexpr std::string_view kPartExitLine = "-- <?php exit; __halt_compiler(); ?>\n";
// The part is compressed only where the gzip member is at most this share of the plain text.
inline constexpr int kGzipPaysPercent = 90;
// zlib's fastest level: the host writes as fast as it reads, the runner decompresses cheaply.
inline constexpr int kGzipLevel = 1;

// A data part as the manifest lists it.
struct ZelDataPart {
  std::string file;       // "part-0001.php", in the data folder
  int64_t bytes = 0;      // of the whole file
  int64_t sql_bytes = 0;  // of the SQL text, uncompressed
  bool gzip = false;
  int64_t first_step = 0;  // the steps of its statements
  int64_t last_step = 0;
  std::string sha256;  // of the whole file
};

// "part-0001.php" for `number` 1: four digits at least.
std::string DataPartName(int64_t number);

// Writes the part file `target` (new, mode 0600, flushed to disk): the exit line, then the SQL
// text `head` followed by the bytes of the file `scratch`, as one gzip member (zlib, level 1)
// when `compress` and the member is at most 90 % of the text, else as they are. Returns the
// figures of the file (its name is `target`'s, the steps are left to the caller). Throws
// CZelHostError naming the file.
ZelDataPart WriteDataPartFile(const std::string& scratch, const std::string& target,
                              std::string_view head, bool compress);
