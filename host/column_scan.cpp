/*
 * Reads a table once and collects, for each column, the facts its values show: counts per storage
 * class, extremes, digit counts, text lengths and date or time shapes. ScanTable opens the cursor
 * and passes each value to AddToScan, which updates that column's scan. Texts are also tested as
 * UTF-8, as plain decimal numbers and, through DateShapeOf, as dates or times. Several extremes
 * use a counter of earlier values to recognise the first one, so the counter must be raised only
 * after the extreme is updated.
 */
#include "host/column_scan.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/value_text.h"
#include "platform/text.h"

namespace {

// Reads exactly `count` ASCII digits and sets `value` only on success; signs and blanks are
// refused. Callers ask for six digits at most, so the int cannot overflow.
bool Digits(std::string_view text, size_t from, size_t count, int* value) {
  if (from + count > text.size()) return false;
  int result = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
  }
  *value = result;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Looks at the first ten characters only, so callers pass exactly ten. Years below 1000 are
// refused.
bool ValidDate(std::string_view text) {
  int year, month, day;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day)) {
    return false;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays.
  if (year < 1000 || month < 1 || month > 12 || day < 1) return false;
  // February gains a day in leap years: 2024-02-29 passes, 2023-02-29 finds 28 days and fails.
  // 2000 is a leap year, 1900 is not.
  int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return day <= days;
}

// "HH:MM:SS" with an optional fraction, starting at `from` and running to the end.
bool ValidTime(std::string_view text, size_t from, int* fraction_digits) {
  int hour, minute, second;
  if (text.size() < from + 8 || text[from + 2] != ':' || text[from + 5] != ':') return false;
  if (!Digits(text, from, 2, &hour) || !Digits(text, from + 3, 2, &minute) ||
      !Digits(text, from + 6, 2, &second)) {
    return false;
  }
  // Only a time of day passes; "24:00:00" is refused, and so is a leap second such as "23:59:60".
  if (hour > 23 || minute > 59 || second > 59) return false;
  size_t rest = from + 8;
  *fraction_digits = 0;
  if (rest == text.size()) return true;
  if (text[rest] != '.') return false;
  // In "12:30:45.250" read from 0, `rest` is 8 and the count is 12 - 8 - 1 = 3. A point without
  // digits, or with more than six, makes the whole text no time.
  size_t count = text.size() - rest - 1;
  int ignored;
  if (count < 1 || count > 6 || !Digits(text, rest + 1, count, &ignored)) return false;
  *fraction_digits = static_cast<int>(count);
  return true;
}

int DecimalDigits(int64_t value) {
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude 2^63 has
  // no signed counterpart; it yields 19 digits.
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
  // Anything left over, such as an exponent or a blank, refuses the text, as does a lone sign or
  // point. ".5" and "5." both pass. "-007.50" gives 1 digit before the point and 2 after it, since
  // zeros at the end of the fraction count.
  if (i != text.size() || (integer_end == start && fraction == 0)) return false;
  // Leading zeros take no place in a DECIMAL.
  while (start < integer_end && text[start] == '0') ++start;
  *before = static_cast<int>(integer_end - start);
  *after = static_cast<int>(fraction);
  return true;
}

// The two maxima are independent and may come from different values: 1234.5 and 0.125 leave 4 and
// 3, so a type holding both needs 7 digits, 3 of them after the point.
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
    // The lead byte alone gives the length, which is right only for well-formed UTF-8; AddToScan
    // checks that before calling.
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F)
                                                                                    : (lead & 0x07);
    for (size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as
      // 0x20AC.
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

// Length and separator choose the candidate, then the digits are checked. A date and time needs a
// blank at position 10, so the form with "T" is kNone. The fraction count covers the seconds'
// decimals and is 0 for a plain date.
ZelDateShape DateShapeOf(std::string_view text, int* fraction_digits) {
  *fraction_digits = 0;
  if (text.size() == 10) return ValidDate(text) ? ZelDateShape::kDate : ZelDateShape::kNone;
  if (text.size() >= 19 && text[10] == ' ' && ValidDate(text.substr(0, 10)) &&
      ValidTime(text, 11, fraction_digits)) {
    return ZelDateShape::kDateTime;
  }
  if (text.size() >= 8 && text.size() <= 15 && ValidTime(text, 0, fraction_digits)) {
    return ZelDateShape::kTime;
  }
  *fraction_digits = 0;
  return ZelDateShape::kNone;
}

// Adds one value to the running facts. In the `first_..._row` fields 0 means that nothing was
// found yet, so `row` must not be 0.
void AddToScan(ZelColumnScan& scan, const ZelSourceValue& value, int64_t row) {
  ++scan.rows;
  switch (value.storage) {
    case ZelStorageClass::kNull:
      ++scan.nulls;
      break;
    case ZelStorageClass::kInteger:
      // The first integer sets both bounds. Comparing it with a starting zero instead would give 5
      // and 9 a minimum of 0.
      if (scan.integers == 0) {
        scan.min_integer = scan.max_integer = value.integer;
      } else {
        scan.min_integer = std::min(scan.min_integer, value.integer);
        scan.max_integer = std::max(scan.max_integer, value.integer);
      }
      ++scan.integers;
      if (value.integer == 0) scan.has_zero_integer = true;
      // Zero counts as no integer digits, matching NumberDigits, which strips the "0" of "0.5".
      AddDigits(scan, value.integer == 0 ? 0 : DecimalDigits(value.integer), 0);
      break;
    case ZelStorageClass::kReal: {
      ++scan.reals;
      // Infinity and NaN count as reals but add no digits; only the first such row is kept.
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
      // Text that is not valid UTF-8 keeps its byte count as its length, as it has no reliable
      // code points.
      size_t chars = text.size();
      if (zel::IsValidUtf8(text)) {
        char32_t largest = 0;
        chars = CountCodePoints(text, &largest);
        // The strict comparison keeps the first row in which the largest code point occurs.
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
          // The first match sets the minimum, for otherwise the starting value could pass for a
          // real fraction length. This relies on the counter being raised afterwards.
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

// Returns one scan per column in the order of `table.columns`; a table without rows gives
// untouched scans. The cursor must not deliver more columns than the table lists, because its
// column number indexes the result.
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
