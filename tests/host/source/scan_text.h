// The text of a column scan, one field a line, so that a test compares two scans at once and a
// failure shows the fields that differ.
#pragma once

#include <sstream>
#include <string>

#include "host/source/column_scan.h"

namespace zeltest {

// Writes each field as its name, a blank and its value, in a fixed order, so two texts are equal
// only when the printed fields are. A field of ZelColumnScan that is not printed here can differ
// without a test noticing, so a new one needs its line too.
inline std::string ScanText(const ZelColumnScan& scan) {
  std::ostringstream out;
  // The cast of max_code_point to uint32_t makes it print as a number and not as a character,
  // whatever type holds it: U+00E9 comes out as 233.
  out << "rows " << scan.rows << "\nnulls " << scan.nulls << "\nintegers " << scan.integers
      << "\nreals " << scan.reals << "\ntexts " << scan.texts << "\nblobs " << scan.blobs
      << "\nmin_integer " << scan.min_integer << "\nmax_integer " << scan.max_integer
      << "\nhas_zero_integer " << scan.has_zero_integer << "\nmax_integer_digits "
      << scan.max_integer_digits << "\nmax_fraction_digits " << scan.max_fraction_digits
      << "\nnumeric_texts " << scan.numeric_texts << "\nfirst_non_finite_row "
      << scan.first_non_finite_row << "\nmax_text_chars " << scan.max_text_chars
      << "\nmax_text_bytes " << scan.max_text_bytes << "\nmax_code_point "
      << static_cast<uint32_t>(scan.max_code_point) << "\nmax_code_point_row "
      << scan.max_code_point_row << "\nfirst_invalid_utf8_row " << scan.first_invalid_utf8_row
      << "\nfirst_zero_character_row " << scan.first_zero_character_row << "\nhas_trailing_blank "
      << scan.has_trailing_blank << "\ndate_texts " << scan.date_texts << "\ndatetime_texts "
      << scan.datetime_texts << "\ntime_texts " << scan.time_texts << "\nmin_datetime_fraction "
      << scan.min_datetime_fraction << "\nmax_datetime_fraction " << scan.max_datetime_fraction
      << "\nmin_time_fraction " << scan.min_time_fraction << "\nmax_time_fraction "
      << scan.max_time_fraction << "\nmax_blob_bytes " << scan.max_blob_bytes << "\n";
  return out.str();
}

}  // namespace zeltest
