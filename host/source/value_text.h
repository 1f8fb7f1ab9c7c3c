// The text of SQLite values on their way into the script: the shortest exact text of a real,
// the checks that reject values MySQL cannot hold, and the data type tag that each value gets
// from its storage class and the kind of its target column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/source/sqlite_source.h"
#include "model/db_types.h"

// What a target column holds, as far as the writing of its values is concerned.
enum class ZelTargetKind { kNumber, kDecimal, kText, kBinary, kDateTime };

// The shortest decimal text that reads back as the same double, in the shorter of the
// positional and the exponent form ("0.1", "1e+300", "-0"). REQUIRES: `value` is finite.
std::string RealText(double value);
// The same in positional form, without an exponent ("1e-07" gives "0.0000001").
// REQUIRES: `value` is finite.
std::string RealTextFixed(double value);

// The text of an integer, or of a finite real, as the INSERT of a column of `target` kind holds
// it: the decimal integer; the real in positional form for a DECIMAL column, else as RealText.
// Written into `buffer`, which the result points into, so that no text is allocated.
inline constexpr size_t kNumberTextBytes = 400;
std::string_view NumberText(const ZelSourceValue& value, ZelTargetKind target,
                            char (&buffer)[kNumberTextBytes]);

// Why a value cannot be carried into MySQL unchanged.
enum class ZelValueProblem {
  kNone,
  kNonFiniteReal,  // an infinite or NaN real
  kInvalidUtf8,    // a text that is not well-formed UTF-8
  kZeroCharacter,  // a text that holds the character U+0000
};

// The problem of `value` when written into a column of `target` kind. Texts bound for a binary
// column are written as their bytes, so neither their encoding nor a zero character matters.
ZelValueProblem CheckValue(const ZelSourceValue& value, ZelTargetKind target);
// One sentence naming table, column and row (1-based, in reading order).
std::string DescribeValueProblem(ZelValueProblem problem, std::string_view table,
                                 std::string_view column, int64_t row);

// A value ready for the library's variant: NULL, or a text (UTF-8) or bytes with the data
// type tag that decides how the literal is written (numbers bare, strings quoted, binary as
// hexadecimal).
struct ZelTaggedValue {
  bool is_null = false;
  DataTypes tag = dtUnknown;
  std::string text;  // the number's or string's UTF-8 text, or the bytes for dtBinary
};

// The tag follows the storage class: integers and reals are numbers in numeric columns and
// strings (their exact text) elsewhere, so that a text column gets exactly that text; texts are
// strings, or bytes in binary columns; blobs are bytes. A NULL gets the tag of its column.
// REQUIRES: CheckValue(value, target) is kNone.
ZelTaggedValue TagValue(const ZelSourceValue& value, ZelTargetKind target);
// The tag alone, as TagValue gives it. With it a text or blob goes into the library as its bytes
// are (value.bytes), without the copy of them that TagValue makes.
DataTypes ValueTag(const ZelSourceValue& value, ZelTargetKind target);
