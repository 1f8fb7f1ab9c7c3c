/*
 * Vets SQLite values for MySQL, words the reason when one cannot be carried, and turns the others
 * into text with a data type tag. CheckValue has to come first, since the number formatting behind
 * TagValue counts on finite reals. TagValue joins ValueTag with NumberText, and both go by the
 * storage class before they look at the target kind. Reals are formatted in one helper whose
 * result points into the caller's buffer.
 */
#include "host/source/value_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "host/base/sentence_text.h"
#include "platform/text.h"

namespace {

// The shortest text of `value` in `buffer`, positional when `fixed`; empty when it does not fit.
std::string_view ToChars(double value, bool fixed, char (&buffer)[kNumberTextBytes]) {
  // The longest shortest positional form of a double has 309 digits before the point or 324
  // after it, with sign and point.
  auto result = fixed
                    ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                    : std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec != std::errc()) return {};
  return std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
}

// Used for a NULL, whose storage class says nothing about a type, so the column decides. Text
// leaves the switch to share the string tag below it.
DataTypes TagOfKind(ZelTargetKind kind) {
  switch (kind) {
    case ZelTargetKind::kNumber:
    case ZelTargetKind::kDecimal:
      return dtNumber;
    case ZelTargetKind::kBinary:
      return dtBinary;
    case ZelTargetKind::kDateTime:
      return dtDateTime;
    case ZelTargetKind::kText:
      break;
  }
  return dtString;
}

}  // namespace

std::string RealText(double value) {
  char buffer[kNumberTextBytes];
  // The view points into the local buffer, so the characters are copied before the function ends.
  return std::string(ToChars(value, false, buffer));
}

std::string RealTextFixed(double value) {
  char buffer[kNumberTextBytes];
  return std::string(ToChars(value, true, buffer));
}

// Any storage class but kInteger is read as a real, so only integers and reals may come here. The
// real 1e22 becomes 10000000000000000000000 for kDecimal and 1e+22 for the other kinds.
std::string_view NumberText(const ZelSourceValue& value, ZelTargetKind target,
                            char (&buffer)[kNumberTextBytes]) {
  if (value.storage == ZelStorageClass::kInteger) {
    // The result code is not looked at because 400 characters hold any integer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.integer);
    return std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
  }
  // A DECIMAL column gets an exact decimal literal, never an approximate one with exponent.
  return ToChars(value.real, target == ZelTargetKind::kDecimal, buffer);
}

ZelValueProblem CheckValue(const ZelSourceValue& value, ZelTargetKind target) {
  switch (value.storage) {
    case ZelStorageClass::kReal:
      return std::isfinite(value.real) ? ZelValueProblem::kNone : ZelValueProblem::kNonFiniteReal;
    case ZelStorageClass::kText:
      // Comes before the encoding tests, as a binary column takes the bytes whatever they are.
      if (target == ZelTargetKind::kBinary) return ZelValueProblem::kNone;
      if (!zel::IsValidUtf8(value.bytes)) return ZelValueProblem::kInvalidUtf8;
      // Needs its own search: U+0000 is well-formed UTF-8, so the test before does not rule it
      // out.
      if (value.bytes.find('\0') != std::string_view::npos) return ZelValueProblem::kZeroCharacter;
      return ZelValueProblem::kNone;
    default:
      return ZelValueProblem::kNone;
  }
}

std::string DescribeValueProblem(ZelValueProblem problem, std::string_view table,
                                 std::string_view column, int64_t row) {
  std::string where = "Row " + std::to_string(row) + " of the table " + Quoted(table) +
                      " holds in the column " + Quoted(column) + " ";
  switch (problem) {
    case ZelValueProblem::kNonFiniteReal:
      return where + "an infinite or NaN real, which MySQL cannot hold.";
    case ZelValueProblem::kInvalidUtf8:
      return where + "a text that is not valid UTF-8, which MySQL cannot hold as text.";
    case ZelValueProblem::kZeroCharacter:
      return where + "a text with a zero character, which the script cannot carry.";
    case ZelValueProblem::kNone:
      break;
  }
  return {};
}

// The integer 42 is tagged dtNumber for a DECIMAL column but dtString for a text or date column. A
// blob stays dtBinary even when its column is not binary.
DataTypes ValueTag(const ZelSourceValue& value, ZelTargetKind target) {
  const bool numeric = target == ZelTargetKind::kNumber || target == ZelTargetKind::kDecimal;
  switch (value.storage) {
    case ZelStorageClass::kNull:
      return TagOfKind(target);
    case ZelStorageClass::kInteger:
    case ZelStorageClass::kReal:
      return numeric ? dtNumber : dtString;
    case ZelStorageClass::kText:
      return target == ZelTargetKind::kBinary ? dtBinary : dtString;
    case ZelStorageClass::kBlob:
      break;
  }
  return dtBinary;
}

ZelTaggedValue TagValue(const ZelSourceValue& value, ZelTargetKind target) {
  ZelTaggedValue tagged;
  tagged.tag = ValueTag(value, target);
  switch (value.storage) {
    case ZelStorageClass::kNull:
      // The text stays empty, so readers must look at is_null to tell a NULL from an empty string.
      tagged.is_null = true;
      break;
    case ZelStorageClass::kInteger:
    case ZelStorageClass::kReal: {
      char buffer[kNumberTextBytes];
      tagged.text = std::string(NumberText(value, target, buffer));
      break;
    }
    case ZelStorageClass::kText:
    case ZelStorageClass::kBlob:
      tagged.text = std::string(value.bytes);
      break;
  }
  return tagged;
}
