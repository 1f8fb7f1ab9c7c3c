/*
 * Converts in two passes over the source: the first measures the result, the second writes it into
 * a buffer allocated once at that size. The writing loops check no bounds, so both passes must
 * agree on the size of each character.
 */
#include "data/text_conversion.h"

#include <limits>
#include <new>

#include "data/reverse_table_cache.h"

namespace zel {
namespace {

// Leaves room for two more bytes within 32 bits.
constexpr size_t kMaxLength = std::numeric_limits<uint32_t>::max() - 2;

// A lone surrogate counts three bytes here, the same as the U+FFFD that PutUtf8 writes for it.
size_t Utf8Size(char32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000) return 3;
  return 4;
}

// Writes one character and returns the position after it: U+20AC becomes E2 82 AC.
uint8_t* PutUtf8(uint8_t* out, char32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    *out++ = static_cast<uint8_t>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<uint8_t>(0xC0 | (cp >> 6));
    *out++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<uint8_t>(0xE0 | (cp >> 12));
    *out++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<uint8_t>(0xF0 | (cp >> 18));
    *out++ = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

bool ConvertText(const uint8_t* data, uint32_t length, uint32_t from, uint32_t to,
                 ByteBuffer& out) {
  out.Reset();
  if (!data) return true;
  try {
    // First the exact size of the result, then the result in one pass.
    size_t size = 0;
    if (to == kEncodingUtf8) {
      ForEachCharacter(data, length, from, [&size](char32_t cp) { size += Utf8Size(cp); });
    } else if (to == kEncodingUtf16) {
      ForEachCharacter(data, length, from, [&size](char32_t cp) { size += cp > 0xFFFF ? 4 : 2; });
    } else {
      ForEachCharacter(data, length, from, [&size](char32_t) { ++size; });
    }
    // The limit is tested before the cast, which would otherwise cut a larger size down to a small
    // one.
    if (size > kMaxLength || !out.Allocate(static_cast<uint32_t>(size))) return false;

    if (to == kEncodingUtf8) {
      uint8_t* p = out.Bytes();
      ForEachCharacter(data, length, from, [&p](char32_t cp) { p = PutUtf8(p, cp); });
    } else if (to == kEncodingUtf16) {
      char16_t* p = out.Units();
      ForEachUtf16Unit(data, length, from, [&p](char16_t unit) { *p++ = unit; });
    } else {
      // Holding the pointer keeps the table alive through the loop, even if another thread's miss
      // replaces its slot.
      std::shared_ptr<const ReverseTable> reverse = GetReverseTable(to);
      const ReverseTable& table = *reverse;
      uint8_t* p = out.Bytes();
      // The table has 65536 entries, so a larger character must not index it; it still takes the
      // one byte counted above.
      ForEachCharacter(data, length, from, [&p, &table](char32_t cp) {
        *p++ = cp > 0xFFFF ? static_cast<uint8_t>('?') : table[cp];
      });
    }
    return true;
  } catch (const std::bad_alloc&) {
    // GetReverseTable can throw after `out` was allocated, so the unfilled buffer is dropped here.
    out.Reset();
    return false;
  }
}

}  // namespace zel
