// Conversion of stored text between the encodings of data/encoding.h. Source texts end at
// their length or at their first zero unit, whichever comes first. Characters outside the
// Basic Multilingual Plane are carried whole: a UTF-16 surrogate pair is one character, as is
// a four-byte UTF-8 sequence.
#pragma once

#include <cstdint>

#include "data/byte_buffer.h"
#include "data/code_page_tables.h"
#include "data/encoding.h"

namespace zel {

// Decodes the UTF-8 character at `p` (before `end`) into `cp` and moves `p` past it. A byte
// that cannot start a character, and a lead byte whose following bytes do not continue it
// as well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), is skipped
// alone, so it never swallows the character after it. Returns false at `end` or at a zero
// byte (then `p` is `end`).
inline bool NextUtf8(const uint8_t*& p, const uint8_t* end, char32_t& cp) {
  while (p < end) {
    const uint8_t lead = *p;
    if (lead == 0) break;
    if (lead < 0x80) {
      cp = lead;
      ++p;
      return true;
    }
    // Number of continuation bytes, bits of the lead byte, smallest value of that length.
    int follow = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      follow = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      follow = 3;
    } else {
      ++p;
      continue;
    }
    static constexpr char32_t kLeadMask[] = {0, 0x1F, 0x0F, 0x07};
    static constexpr char32_t kLowest[] = {0, 0x80, 0x800, 0x10000};
    char32_t value = lead & kLeadMask[follow];
    const char32_t lowest = kLowest[follow];
    bool whole = end - p > follow;
    for (int i = 1; whole && i <= follow; ++i) {
      whole = (p[i] & 0xC0) == 0x80;
      value = (value << 6) | (p[i] & 0x3Fu);
    }
    if (!whole || value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      ++p;
      continue;
    }
    cp = value;
    p += follow + 1;
    return true;
  }
  p = end;
  return false;
}

// Calls `visit(char32_t)` for each character of a stored text. UTF-16: a surrogate pair is
// one character, a lone surrogate is passed as it is. Single-byte: each byte through its
// table, "?" for a byte without a character.
template <typename Visit>
void ForEachCharacter(const uint8_t* data, uint32_t length, uint32_t encoding, Visit&& visit) {
  if (!data) return;
  if (encoding == kEncodingUtf8) {
    const uint8_t* p = data;
    const uint8_t* end = data + length;
    char32_t cp;
    while (NextUtf8(p, end, cp)) visit(cp);
  } else if (encoding == kEncodingUtf16) {
    const char16_t* p = reinterpret_cast<const char16_t*>(data);
    const char16_t* end = p + length / 2;
    for (; p < end && *p; ++p) {
      char32_t unit = *p;
      if (unit >= 0xD800 && unit <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        visit(0x10000 + ((unit - 0xD800) << 10) + (p[1] - 0xDC00u));
        ++p;
      } else {
        visit(unit);
      }
    }
  } else {
    const char16_t* table = ByteToUnicodeTable(encoding);
    for (const uint8_t* p = data; p < data + length && *p; ++p) {
      char16_t unit = table[*p];
      visit(static_cast<char32_t>(unit ? unit : u'?'));
    }
  }
}

// Calls `put(char16_t)` for each UTF-16 unit of a stored text: a character outside the Basic
// Multilingual Plane gives its surrogate pair.
template <typename Put>
void ForEachUtf16Unit(const uint8_t* data, uint32_t length, uint32_t encoding, Put&& put) {
  ForEachCharacter(data, length, encoding, [&put](char32_t cp) {
    if (cp > 0xFFFF) {
      put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(cp));
    }
  });
}

// Converts a stored text from encoding `from` into `to` (which differ) and puts it into `out`
// with its terminating zeros; a null `data` leaves `out` none. Towards UTF-8 a lone surrogate
// becomes U+FFFD; towards a single-byte set a character without a byte there, and any
// character outside the Basic Multilingual Plane, becomes one "?". Returns false, with `out`
// none, when memory is short. Safe from several threads at once.
bool ConvertText(const uint8_t* data, uint32_t length, uint32_t from, uint32_t to, ByteBuffer& out);

}  // namespace zel
