#include "host/source/column_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "host/source/value_text.h"

namespace {

int DecimalDigits(int64_t value) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (magnitude == 0) return 1;
  int digits = 0;
  for (; magnitude; magnitude /= 10) ++digits;
  return digits;
}

// Digits before and after the point of a positional decimal text; false when it is not one.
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

void AddDigits(ZelColumnScan& scan, int before, int after) {
  scan.max_integer_digits = std::max(scan.max_integer_digits, before);
  scan.max_fraction_digits = std::max(scan.max_fraction_digits, after);
}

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

struct TextMeasure {
  bool valid_utf8 = true;  // well-formed, as zel::IsValidUtf8 judges
  size_t chars = 0;        // code points; bytes when not valid
  char32_t largest = 0;    // the largest code point; 0 when not valid
  bool has_zero = false;   // a zero byte
};

// One walk over `text` that checks it as UTF-8 and measures it. Runs of ASCII go 8 bytes at a
// time: each byte is a code point of its own value.
TextMeasure MeasureText(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  TextMeasure measure;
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

// Digits before and after the point of the shortest exact positional text of a finite real,
// as NumberDigits(RealTextFixed(value)) counts them. Below 2^53 that text has the digits of
// the shortest round-trip form, placed by its exponent: they are taken from the exponent form,
// which is short. Above, the positional text is the real's exact integer, whose digits are
// counted from it.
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

}  // namespace

void AddToScan(ZelColumnScan& scan, const ZelSourceValue& value, int64_t row) {
  ++scan.rows;
  switch (value.storage) {
    case ZelStorageClass::kNull:
      ++scan.nulls;
      break;
    case ZelStorageClass::kInteger:
      if (scan.integers == 0) {
        scan.min_integer = scan.max_integer = value.integer;
      } else {
        scan.min_integer = std::min(scan.min_integer, value.integer);
        scan.max_integer = std::max(scan.max_integer, value.integer);
      }
      ++scan.integers;
      if (value.integer == 0) scan.has_zero_integer = true;
      AddDigits(scan, value.integer == 0 ? 0 : DecimalDigits(value.integer), 0);
      break;
    case ZelStorageClass::kReal: {
      ++scan.reals;
      if (!std::isfinite(value.real)) {
        if (scan.first_non_finite_row == 0) scan.first_non_finite_row = row;
        break;
      }
      int before = 0, after = 0;
      RealDigits(value.real, &before, &after);
      AddDigits(scan, before, after);
      break;
    }
    case ZelStorageClass::kText: {
      ++scan.texts;
      std::string_view text = value.bytes;
      scan.max_text_bytes = std::max(scan.max_text_bytes, text.size());
      const TextMeasure measure = MeasureText(text);
      if (measure.valid_utf8) {
        if (measure.largest > scan.max_code_point) {
          scan.max_code_point = measure.largest;
          scan.max_code_point_row = row;
        }
      } else if (scan.first_invalid_utf8_row == 0) {
        scan.first_invalid_utf8_row = row;
      }
      scan.max_text_chars = std::max(scan.max_text_chars, measure.chars);
      if (scan.first_zero_character_row == 0 && measure.has_zero) {
        scan.first_zero_character_row = row;
      }
      if (!text.empty() && text.back() == ' ') scan.has_trailing_blank = true;
      int before = 0, after = 0;
      if (NumberDigits(text, &before, &after)) {
        ++scan.numeric_texts;
        AddDigits(scan, before, after);
      }
      int fraction = 0;
      switch (DateShapeOf(text, &fraction)) {
        case ZelDateShape::kDate:
          ++scan.date_texts;
          break;
        case ZelDateShape::kDateTime:
          scan.min_datetime_fraction =
              scan.datetime_texts ? std::min(scan.min_datetime_fraction, fraction) : fraction;
          scan.max_datetime_fraction = std::max(scan.max_datetime_fraction, fraction);
          ++scan.datetime_texts;
          break;
        case ZelDateShape::kTime:
          scan.min_time_fraction =
              scan.time_texts ? std::min(scan.min_time_fraction, fraction) : fraction;
          scan.max_time_fraction = std::max(scan.max_time_fraction, fraction);
          ++scan.time_texts;
          break;
        case ZelDateShape::kNone:
          break;
      }
      break;
    }
    case ZelStorageClass::kBlob:
      ++scan.blobs;
      scan.max_blob_bytes = std::max(scan.max_blob_bytes, value.bytes.size());
      break;
  }
}

void AppendScan(ZelColumnScan& scan, const ZelColumnScan& next) {
  // The rows of `next` come after those of `scan`: its first rows move by that many.
  const int64_t offset = scan.rows;
  auto first_row = [offset](int64_t& into, int64_t from) {
    if (into == 0 && from != 0) into = from + offset;
  };
  if (next.integers > 0) {
    scan.min_integer =
        scan.integers ? std::min(scan.min_integer, next.min_integer) : next.min_integer;
    scan.max_integer =
        scan.integers ? std::max(scan.max_integer, next.max_integer) : next.max_integer;
  }
  if (next.datetime_texts > 0) {
    scan.min_datetime_fraction =
        scan.datetime_texts ? std::min(scan.min_datetime_fraction, next.min_datetime_fraction)
                            : next.min_datetime_fraction;
  }
  if (next.time_texts > 0) {
    scan.min_time_fraction = scan.time_texts
                                 ? std::min(scan.min_time_fraction, next.min_time_fraction)
                                 : next.min_time_fraction;
  }
  if (next.max_code_point > scan.max_code_point) {
    scan.max_code_point = next.max_code_point;
    scan.max_code_point_row = next.max_code_point_row + offset;
  }
  first_row(scan.first_non_finite_row, next.first_non_finite_row);
  first_row(scan.first_invalid_utf8_row, next.first_invalid_utf8_row);
  first_row(scan.first_zero_character_row, next.first_zero_character_row);
  scan.rows += next.rows;
  scan.nulls += next.nulls;
  scan.integers += next.integers;
  scan.reals += next.reals;
  scan.texts += next.texts;
  scan.blobs += next.blobs;
  scan.numeric_texts += next.numeric_texts;
  scan.date_texts += next.date_texts;
  scan.datetime_texts += next.datetime_texts;
  scan.time_texts += next.time_texts;
  scan.has_zero_integer = scan.has_zero_integer || next.has_zero_integer;
  scan.has_trailing_blank = scan.has_trailing_blank || next.has_trailing_blank;
  scan.max_integer_digits = std::max(scan.max_integer_digits, next.max_integer_digits);
  scan.max_fraction_digits = std::max(scan.max_fraction_digits, next.max_fraction_digits);
  scan.max_text_chars = std::max(scan.max_text_chars, next.max_text_chars);
  scan.max_text_bytes = std::max(scan.max_text_bytes, next.max_text_bytes);
  scan.max_datetime_fraction = std::max(scan.max_datetime_fraction, next.max_datetime_fraction);
  scan.max_time_fraction = std::max(scan.max_time_fraction, next.max_time_fraction);
  scan.max_blob_bytes = std::max(scan.max_blob_bytes, next.max_blob_bytes);
}

std::vector<ZelColumnScan> ScanTable(CZelSQLiteSource& source, const ZelSourceTable& table) {
  std::vector<ZelColumnScan> scans(table.columns.size());
  auto cursor = source.OpenRows(table);
  while (cursor->Next()) {
    for (int i = 0; i < cursor->ColumnCount(); ++i) {
      AddToScan(scans[static_cast<size_t>(i)], cursor->Value(i), cursor->RowNumber());
    }
  }
  return scans;
}
