/*
 * Folds values into running facts per column (counts, extremes, digit widths, first rows) without
 * keeping the values. ScanTable feeds AddToScan one cell at a time, row by row, and AddToScan
 * branches on the storage class. AppendScan joins two finished scans of neighbouring row ranges,
 * so it must treat a field the way AddToScan does: a new field needs handling in both. Minima have
 * no neutral start value and are guarded by a count, which therefore has to be read before it is
 * raised.
 */
#include "host/source/column_scan.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/source/value_measure.h"

namespace {

int DecimalDigits(int64_t value) {
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude 2^63 has
  // no int64_t form; it gives 19 digits.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (magnitude == 0) return 1;
  int digits = 0;
  for (; magnitude; magnitude /= 10) ++digits;
  return digits;
}

// The two maxima grow independently: 123.4 and 1.234 together give 3 before and 3 after the point,
// though neither value has six digits.
void AddDigits(ZelColumnScan& scan, int before, int after) {
  scan.max_integer_digits = std::max(scan.max_integer_digits, before);
  scan.max_fraction_digits = std::max(scan.max_fraction_digits, after);
}

}  // namespace

void AddToScan(ZelColumnScan& scan, const ZelSourceValue& value, int64_t row) {
  ++scan.rows;
  switch (value.storage) {
    case ZelStorageClass::kNull:
      ++scan.nulls;
      break;
    case ZelStorageClass::kInteger:
      // The first integer sets both ends; compared with the initial 0, a column of 5 and 9 would
      // get the minimum 0.
      if (scan.integers == 0) {
        scan.min_integer = scan.max_integer = value.integer;
      } else {
        scan.min_integer = std::min(scan.min_integer, value.integer);
        scan.max_integer = std::max(scan.max_integer, value.integer);
      }
      ++scan.integers;
      if (value.integer == 0) scan.has_zero_integer = true;
      // A zero counts no digit before the point, as in "0.5", so DecimalDigits is not asked for
      // it.
      AddDigits(scan, value.integer == 0 ? 0 : DecimalDigits(value.integer), 0);
      break;
    case ZelStorageClass::kReal: {
      ++scan.reals;
      // Infinity and NaN count as reals but have no digits: the first such row is kept, and the
      // break leaves the digit maxima alone.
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
      const ZelTextMeasure measure = MeasureText(text);
      if (measure.valid_utf8) {
        // Strictly greater keeps the first row on ties. Text that is not UTF-8 leaves the largest
        // code point alone but still enters the length maxima.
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
          // The count is still that of the earlier texts here: 0 means that this fraction is the
          // first and sets the minimum. Fractions 3 and then 0 give the range 0 to 3.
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

// The ranges and first rows are joined before the sums, because they need the old counts of
// `scan`. With 100 rows in `scan`, row 3 of `next` becomes row 103.
void AppendScan(ZelColumnScan& scan, const ZelColumnScan& next) {
  // The rows of `next` come after those of `scan`: its first rows move by that many.
  const int64_t offset = scan.rows;
  auto first_row = [offset](int64_t& into, int64_t from) {
    if (into == 0 && from != 0) into = from + offset;
  };
  // Without integers in `next` its minimum and maximum are just the initial 0 and must not enter
  // the range.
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
  // On a tie the row already in `scan` stays, since it comes first.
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
    // The index has no bounds check: the cursor must not give more columns than `table` lists.
    for (int i = 0; i < cursor->ColumnCount(); ++i) {
      AddToScan(scans[static_cast<size_t>(i)], cursor->Value(i), cursor->RowNumber());
    }
  }
  return scans;
}
