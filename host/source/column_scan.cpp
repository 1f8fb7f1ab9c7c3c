#include "host/source/column_scan.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/source/value_text.h"
#include "platform/text.h"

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

// Code points of well-formed UTF-8 (its lead bytes) and the largest of them.
size_t CountCodePoints(std::string_view bytes, char32_t* max_code_point) {
  size_t count = 0;
  char32_t largest = 0;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F)
                                                                                    : (lead & 0x07);
    for (size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    largest = std::max(largest, code);
    i += length;
    ++count;
  }
  *max_code_point = largest;
  return count;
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
      if (NumberDigits(RealTextFixed(value.real), &before, &after)) AddDigits(scan, before, after);
      break;
    }
    case ZelStorageClass::kText: {
      ++scan.texts;
      std::string_view text = value.bytes;
      scan.max_text_bytes = std::max(scan.max_text_bytes, text.size());
      size_t chars = text.size();
      if (zel::IsValidUtf8(text)) {
        char32_t largest = 0;
        chars = CountCodePoints(text, &largest);
        if (largest > scan.max_code_point) {
          scan.max_code_point = largest;
          scan.max_code_point_row = row;
        }
      } else if (scan.first_invalid_utf8_row == 0) {
        scan.first_invalid_utf8_row = row;
      }
      scan.max_text_chars = std::max(scan.max_text_chars, chars);
      if (scan.first_zero_character_row == 0 && text.find('\0') != std::string_view::npos) {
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
