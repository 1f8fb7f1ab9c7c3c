// The one pass over a table's values before anything is written: for each column the facts
// that decide its MySQL type (integer range, text and blob sizes, digits of numbers, date
// shapes, storage classes seen) and the first value that MySQL could not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/source/date_shape.h"
#include "host/source/sqlite_source.h"

// What one pass found in one column. Counts are of rows; the "first" rows are 1-based row
// numbers in reading order, 0 when there is none.
struct ZelColumnScan {
  int64_t rows = 0;
  int64_t nulls = 0;
  int64_t integers = 0;
  int64_t reals = 0;
  int64_t texts = 0;
  int64_t blobs = 0;

  // Integers (valid when integers > 0).
  int64_t min_integer = 0;
  int64_t max_integer = 0;
  bool has_zero_integer = false;

  // Digits before and after the point over integers, finite reals (their shortest exact
  // positional text) and numeric texts ("-12.50": 2 and 2; "0.5": 0 and 1).
  int max_integer_digits = 0;
  int max_fraction_digits = 0;
  int64_t numeric_texts = 0;  // texts of the form [+-]digits[.digits]

  // Reals.
  int64_t first_non_finite_row = 0;

  // Texts.
  size_t max_text_chars = 0;  // code points (bytes where the text is not UTF-8)
  size_t max_text_bytes = 0;
  char32_t max_code_point = 0;
  int64_t max_code_point_row = 0;  // first row holding max_code_point
  int64_t first_invalid_utf8_row = 0;
  int64_t first_zero_character_row = 0;
  bool has_trailing_blank = false;  // some text ends with a blank

  // Date shapes of texts; the fraction ranges are valid when the count is not 0.
  int64_t date_texts = 0;
  int64_t datetime_texts = 0;
  int64_t time_texts = 0;
  int min_datetime_fraction = 0;
  int max_datetime_fraction = 0;
  int min_time_fraction = 0;
  int max_time_fraction = 0;

  // Blobs.
  size_t max_blob_bytes = 0;

  int64_t non_null() const { return rows - nulls; }
  bool operator==(const ZelColumnScan&) const = default;
  bool all_texts_valid_utf8() const { return first_invalid_utf8_row == 0; }
  bool has_zero_character() const { return first_zero_character_row != 0; }
  bool has_non_finite_real() const { return first_non_finite_row != 0; }
};

// Adds one value at a time to a column's scan.
void AddToScan(ZelColumnScan& scan, const ZelSourceValue& value, int64_t row);
// Adds to `scan` the scan `next` of the rows that follow the rows of `scan` (its rows numbered
// from 1 again): the result is the scan of all those rows read in one pass.
void AppendScan(ZelColumnScan& scan, const ZelColumnScan& next);

// Reads every row of `table` once and scans all its columns in that pass; the result has one
// entry per column. Throws CZelHostError when a row cannot be read.
std::vector<ZelColumnScan> ScanTable(CZelSQLiteSource& source, const ZelSourceTable& table);
