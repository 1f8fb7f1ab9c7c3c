/*
 * Turns two database dumps into text that can be compared and reports where they differ. Numbers
 * pass through CanonicalNumber before they become a DumpValue, and SameValue relies on that form.
 * Rows take two steps: SortRows puts each table into an order derived from its values, then
 * CompareRows pairs rows purely by position, so unsorted input would report false differences.
 * Tables, indexes and foreign keys become sorted lines that can be compared as plain lists.
 */
#include "e2e/canonical_dump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <regex>

namespace zel_e2e {

namespace {

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

// The number that a canonical number text stands for.
double NumberOf(const std::string& canonical) { return std::strtod(canonical.c_str(), nullptr); }

// Equal text settles the match without arithmetic, so with a tolerance of zero, integers too long
// for a double still compare digit by digit.
bool CloseEnough(const std::string& a, const std::string& b, double tolerance) {
  if (a == b) return true;
  if (tolerance <= 0) return false;
  const double x = NumberOf(a);
  const double y = NumberOf(b);
  // The tolerance is relative: at 0.001, 100 and 100.05 agree because 0.05 is below 0.10005. Zero
  // against a nonzero number agrees only from a tolerance of 1 upwards.
  return std::fabs(x - y) <= tolerance * std::max(std::fabs(x), std::fabs(y));
}

}  // namespace

// The first byte ranks the kinds: NUL, then '#', then the apostrophe. Numbers sort as text, so
// "#10" comes before "#9"; the order only has to be repeatable, not numeric.
std::string DumpValue::SortKey() const {
  switch (kind_) {
    case Kind::kNull:
      // Built by count, because the literal "\0" would convert to an empty string.
      return std::string(1, '\0');
    case Kind::kNumber:
      return "#" + text_;
    case Kind::kBytes:
      return "'" + text_;
  }
  return "";
}

std::string DumpValue::Describe() const {
  if (kind_ == Kind::kNull) return "NULL";
  if (kind_ == Kind::kNumber) return "#" + text_;
  constexpr size_t kShown = 80;
  static const char kDigits[] = "0123456789abcdef";
  std::string shown = "'";
  for (size_t i = 0; i < text_.size() && i < kShown; ++i) {
    // Where char is signed, a byte such as 0xff would otherwise be negative and index kDigits out
    // of range.
    const unsigned char c = static_cast<unsigned char>(text_[i]);
    // The backslash and the apostrophe are escaped as well, so they can't be mistaken for an
    // escape or the closing quote.
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kDigits[c >> 4];
      shown += kDigits[c & 15];
    }
  }
  shown += "'";
  if (text_.size() > kShown) shown += "... (" + std::to_string(text_.size()) + " bytes)";
  return shown;
}

std::string CanonicalNumber(int64_t value) { return std::to_string(value); }

std::string CanonicalNumber(double value) {
  if (value == 0) return "0";  // -0 too
  // The bound lies just below 2^63 (about 9.223e18), so the cast can't overflow. Infinities and
  // NaN fail the first test and go to to_chars.
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.2e18) {
    return CanonicalNumber(static_cast<int64_t>(value));
  }
  char text[64];
  // Without a precision argument, to_chars writes the shortest text that reads back as the same
  // double. It adds no terminating NUL, hence the explicit end pointer below.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string CanonicalNumber(const std::string& text) {
  static const std::regex integer(R"([+-]?[0-9]+)");
  static const std::regex number(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
  // Integers are tried first to keep them out of double, which would turn 9007199254740993 into
  // 9007199254740992.
  if (std::regex_match(text, integer)) {
    int64_t value = 0;
    // from_chars accepts a leading minus but not a plus.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(begin, text.data() + text.size(), value);
    if (result.ec == std::errc() && result.ptr == text.data() + text.size()) {
      return CanonicalNumber(value);
    }
    // Beyond 64 bits: the digits without leading zeros.
    const bool negative = text[0] == '-';
    std::string digits = text.substr(text[0] == '+' || negative ? 1 : 0);
    // The minimum keeps at least one digit if all are zeros. For example,
    // "+00018446744073709551616" becomes "18446744073709551616".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    return (negative && digits != "0" ? "-" : "") + digits;
  }
  if (!std::regex_match(text, number)) return "";
  // Fractions and exponents take the double path: "45.00" gives "45" and "1e3" gives "1000".
  return CanonicalNumber(std::strtod(text.c_str(), nullptr));
}

// The arguments are not interchangeable: a source number may match target bytes, but source bytes
// never match a target number.
bool SameValue(const DumpValue& source, const DumpValue& target, double tolerance) {
  using Kind = DumpValue::Kind;
  if (source.kind() == Kind::kNumber && target.kind() == Kind::kBytes) {
    const std::string read = CanonicalNumber(target.text());
    // The emptiness test must come first, since strtod reads empty text as 0 and a tolerance would
    // then let non-numeric bytes match a source 0.
    return !read.empty() && CloseEnough(source.text(), read, tolerance);
  }
  if (source.kind() != target.kind()) return false;
  if (source.kind() == Kind::kNumber) return CloseEnough(source.text(), target.text(), tolerance);
  return source.text() == target.text();
}

void SortRows(DumpTable& table) {
  if (table.ordered) return;
  // With key = {1}, the row ('a', 7) gets the parts "#7", "'a", "#7". The full row after the key
  // settles ties and orders tables without a key.
  auto key = [&table](const std::vector<DumpValue>& row) {
    std::vector<std::string> parts;
    for (size_t column : table.key) parts.push_back(row[column].SortKey());
    for (const DumpValue& value : row) parts.push_back(value.SortKey());
    return parts;
  };
  std::vector<std::pair<std::vector<std::string>, size_t>> keys;
  // The row's index is the last tie-breaker, so identical rows keep their relative order, and it
  // tells the loop below which row to move. All keys must be built before any row is moved out.
  for (size_t i = 0; i < table.rows.size(); ++i) keys.emplace_back(key(table.rows[i]), i);
  std::sort(keys.begin(), keys.end());
  std::vector<std::vector<DumpValue>> sorted;
  sorted.reserve(table.rows.size());
  for (const auto& entry : keys) sorted.push_back(std::move(table.rows[entry.second]));
  table.rows = std::move(sorted);
}

// Sorting removes the order in which tables were listed, while the order of columns within a table
// still counts.
std::vector<std::string> TableLines(const std::vector<DumpTable>& tables) {
  std::vector<std::string> lines;
  for (const DumpTable& table : tables) {
    lines.push_back(table.name + ": " + Joined(table.columns, ", "));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> IndexLines(const std::vector<DumpIndex>& indexes) {
  std::vector<std::string> lines;
  for (const DumpIndex& index : indexes) {
    const std::string kind = index.primary ? "PRIMARY KEY" : index.unique ? "UNIQUE KEY" : "KEY";
    // A primary key is printed without its name, and its unique flag is ignored.
    lines.push_back(index.table + ": " + kind + (index.primary ? "" : " " + index.name) + " (" +
                    Joined(index.columns, ", ") + ")");
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> ForeignKeyLines(const std::vector<DumpForeignKey>& keys) {
  std::vector<std::string> lines;
  for (const DumpForeignKey& key : keys) {
    // The constraint name is left out because the SQLite side has none; printing it would make
    // every pair of lines differ.
    lines.push_back(key.table + " (" + Joined(key.columns, ", ") + ") -> " + key.referenced_table +
                    " (" + Joined(key.referenced_columns, ", ") + ") ON DELETE " + key.on_delete +
                    " ON UPDATE " + key.on_update);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> CompareRows(const DumpTable& source, const DumpTable& target,
                                     double tolerance, size_t limit) {
  std::vector<std::string> differences;
  const std::string where = "\"" + source.name + "\": ";
  if (source.columns.size() != target.columns.size()) {
    differences.push_back(where + std::to_string(source.columns.size()) +
                          " columns in the source, " + std::to_string(target.columns.size()) +
                          " in the target");
    // Without equal column counts, values can't be paired by position, so no row is looked at.
    return differences;
  }
  if (source.rows.size() != target.rows.size()) {
    differences.push_back(where + std::to_string(source.rows.size()) + " rows in the source, " +
                          std::to_string(target.rows.size()) + " in the target");
  }
  // A differing row count doesn't end the comparison: the common length is still compared, and the
  // count message uses up one place of the limit. One row missing near the top shifts all later
  // pairs and can produce many differences.
  const size_t rows = std::min(source.rows.size(), target.rows.size());
  for (size_t r = 0; r < rows && differences.size() < limit; ++r) {
    for (size_t c = 0; c < source.columns.size() && differences.size() < limit; ++c) {
      const DumpValue& from = source.rows[r][c];
      const DumpValue& to = target.rows[r][c];
      if (!SameValue(from, to, tolerance)) {
        // The row number counts from 1 in the order of `rows` after sorting; it is not a key
        // value.
        differences.push_back(where + "row " + std::to_string(r + 1) + ", column \"" +
                              source.columns[c] + "\": source " + from.Describe() + ", target " +
                              to.Describe());
      }
    }
  }
  return differences;
}

}  // namespace zel_e2e
