#include "host/source/value_measure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/source/value_text.h"

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr uint64_t kLowBits = 0x0101010101010101u;

bool HasZeroByte(uint64_t word) { return ((word - kLowBits) & ~word & kHighBits) != 0; }

// Whether a byte of `word`, whose bytes are all below 0x80, is above `floor` (below 0x80):
// adding 0x7F - floor to each byte sets its high bit exactly then, with no carry.
bool HasByteAbove(uint64_t word, char32_t floor) {
  return ((word + (0x7F - floor) * kLowBits) & kHighBits) != 0;
}

char32_t LargestByte(uint64_t word) {
  char32_t largest = 0;
  for (int i = 0; i < 8; ++i, word >>= 8) largest = std::max(largest, char32_t(word & 0xFF));
  return largest;
}

}  // namespace

// Runs of ASCII go 8 bytes at a time: each byte is a code point of its own value.
ZelTextMeasure MeasureText(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  ZelTextMeasure measure;
  size_t i = 0;
  while (i < size) {
    for (; i + 8 <= size; i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if (word & kHighBits) break;
      if (HasZeroByte(word)) measure.has_zero = true;
      if (measure.largest < 0x7F && HasByteAbove(word, measure.largest)) {
        measure.largest = std::max(measure.largest, LargestByte(word));
      }
      measure.chars += 8;
    }
    if (i == size) break;
    const unsigned char lead = bytes[i];
    ++measure.chars;
    if (lead < 0x80) {
      if (lead == 0) measure.has_zero = true;
      measure.largest = std::max(measure.largest, char32_t(lead));
      ++i;
      continue;
    }
    // The rules of zel::DecodeUtf8: no overlong form, no surrogate, nothing past U+10FFFF.
    size_t length;
    char32_t code, least;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      length = 0, code = 0, least = 0;
    }
    bool valid = length != 0 && i + length <= size;
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = bytes[i + k];
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      // Every byte before `i` was ASCII or part of a sequence, so none of them was zero.
      measure.valid_utf8 = false;
      measure.chars = size;
      measure.largest = 0;
      measure.has_zero = measure.has_zero || std::memchr(bytes + i, 0, size - i) != nullptr;
      return measure;
    }
    measure.largest = std::max(measure.largest, code);
    i += length;
  }
  return measure;
}

bool NumberDigits(std::string_view text, int* before, int* after) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  size_t integer_end = i;
  size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t fraction_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    fraction = i - fraction_start;
  }
  if (i != text.size() || (integer_end == start && fraction == 0)) return false;
  // Leading zeros take no place in a DECIMAL.
  while (start < integer_end && text[start] == '0') ++start;
  *before = static_cast<int>(integer_end - start);
  *after = static_cast<int>(fraction);
  return true;
}

// Below 2^53 the positional text has the digits of the shortest round-trip form, placed by its
// exponent: they are taken from the exponent form, which is short. Above, the positional text
// is the real's exact integer, whose digits are counted from it.
void RealDigits(double value, int* before, int* after) {
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  if (!(std::fabs(value) < kExactIntegers)) {
    *before = *after = 0;
    NumberDigits(RealTextFixed(value), before, after);
    return;
  }
  char buffer[32];  // "-d.dddddddddddddddde-XXX"
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const char* p = buffer;
  if (*p == '-') ++p;
  if (*p == '0') {  // zero: "0", or "-0"
    *before = *after = 0;
    return;
  }
  int digits = 0;
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.') ++digits;
  }
  ++p;  // 'e'
  const bool negative = *p == '-';
  ++p;  // the exponent's sign
  int exponent = 0;
  for (; p < result.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  if (negative) exponent = -exponent;
  *before = std::max(exponent + 1, 0);
  *after = std::max(digits - exponent - 1, 0);
}
