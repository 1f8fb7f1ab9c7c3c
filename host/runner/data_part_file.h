// One data part's file as the runner reads it: a first line that PHP stops at and the `mariadb`
// client reads as a comment, then the part's SQL text, plain or as one gzip member where that
// pays. The member is put together from pieces deflated apart: the part's head line, known only
// at the end, and its text, deflated in the background as soon as it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/runner/runner_contract.h"

// The part is compressed only where the gzip member is at most this share of the plain text.
inline constexpr int kGzipPaysPercent = 90;
// zlib's fastest level: the host writes as fast as it reads, the runner decompresses cheaply.
inline constexpr int kGzipLevel = 1;
// The bytes of a part's file under each SHA-256 of the manifest's chunk_sha256 (the last chunk
// holds the rest): the runner checks each chunk it reads before it runs a statement from it, and
// holds one chunk in memory at a time.
inline constexpr int64_t kPartChunkBytes = int64_t{1} << 20;

// A data part as the manifest lists it.
struct ZelDataPart {
  std::string file;       // "part-0001.php", in the data folder
  int64_t bytes = 0;      // of the whole file
  int64_t sql_bytes = 0;  // of the SQL text, uncompressed
  bool gzip = false;
  int64_t first_step = 0;  // the steps of its statements
  int64_t last_step = 0;
  std::string sha256;  // of the whole file
  // Of each chunk of the file in order: bytes [i * chunk, (i + 1) * chunk), the last one shorter.
  std::vector<std::string> chunk_sha256;
};

// A part's SQL text (without its head line) deflated on its own into a side file: a raw deflate
// stream complete with its final block, level kGzipLevel.
struct ZelDeflatedText {
  std::string path;        // of the side file
  int64_t bytes = 0;       // of the deflate stream
  int64_t text_bytes = 0;  // of the text
  uint32_t crc32 = 0;      // of the text
};

// Whether a gzip member of `member_bytes` pays for `sql_bytes` of plain text (90 %).
bool GzipPays(int64_t member_bytes, int64_t sql_bytes);

// What the 90 % rule will say of a deflated text before its head line is known (the head names
// the part count): the member pays whatever the head of at most `max_head_bytes`, pays for
// none, or depends on it.
enum class ZelGzipOutlook { kPays, kDoesNotPay, kDepends };
ZelGzipOutlook GzipOutlook(const ZelDeflatedText& deflated, int64_t max_head_bytes);

// "part-0001.php" for `number` 1: four digits at least.
std::string DataPartName(int64_t number);

// The first line of part `number` of `count` of the conversion `conversion` (kPartHeadLine of
// this format's version), without its line feed.
std::string DataPartHeadLine(std::string_view conversion, int64_t number, int64_t count);

// Deflates the file `text` into the new side file `target` (mode 0600), in bounded memory; safe
// to run on several threads at once for different files. Throws CZelHostError naming the file.
ZelDeflatedText DeflateDataPartText(const std::string& text, const std::string& target);

// Writes the part file `target` (new, mode 0600, flushed to disk): the exit line, then the SQL
// text `head` followed by the text, as one gzip member made of `head` deflated here and of
// `deflated` (the text `scratch` deflated) when `deflated` is given and the member pays, else
// plain, copied from `scratch`. `scratch` is read only for a plain part; a text whose member
// pays whatever its head may therefore be gone. Returns the figures of the file (its name is
// `target`'s, the steps are left to the caller), its SHA-256 whole and by chunks of
// `chunk_bytes`. Safe to run on several threads at once for different parts. Throws
// CZelHostError naming the file.
ZelDataPart WriteDataPartFile(const std::string& scratch, const std::string& target,
                              std::string_view head, const ZelDeflatedText* deflated,
                              int64_t chunk_bytes = kPartChunkBytes);
