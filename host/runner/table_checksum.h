// The checksum of a table's values that the runner compares with the server's after the load:
// each row's text (per column "N" for NULL, else "<bytes>:<value>") and the sum of the rows'
// CRC-32 (zlib's, the same as MySQL's CRC32()). The SQL expression of the same row text lets
// the server compute it: SUM(CRC32(<row text>)).
//
// The columns go into sums of their own by how the host knows the server's text of a value:
// the exact columns, whose text the server gives back as the host wrote it; the DOUBLE columns
// and the DECIMAL columns, whose text the host computes by the server's rules of number text
// (ServerDoubleText, ServerDecimalText). A runner that finds the server writing numbers otherwise
// (another server's version) leaves out the sum of that type alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/mapping/mapped_column.h"

// How a column takes part in the row text.
enum class ZelExactColumn {
  kNotExact,  // CHAR, BINARY, YEAR, times with fractions: MySQL's text may differ from the host's
  kInteger,   // the integer types: the decimal text
  kText,      // VARCHAR and the TEXT types: the UTF-8 text
  kBinary,    // VARBINARY and the BLOB types: the bytes
  kDate,      // DATE, DATETIME, TIME without fractions, which the mapping chooses only when
              // every value's text comes back unchanged (host/source/date_shape.h)
  kDouble,    // DOUBLE: the server's text of the value (ServerDoubleText)
  kDecimal,   // DECIMAL(p,s): the value with s digits after the point (ServerDecimalText)
};

// The sums of a table's checksum, each over the columns of some kinds.
enum class ZelChecksumGroup {
  kExact,    // kInteger, kText, kBinary, kDate
  kDouble,   // kDouble
  kDecimal,  // kDecimal
};
inline constexpr size_t kChecksumGroups = 3;

// A column as the checksum takes it: its kind and, for a DECIMAL column, its scale. Made from a
// kind alone where the scale does not matter, so that a list of kinds is a list of columns.
struct ZelChecksumColumn {
  ZelChecksumColumn(ZelExactColumn kind = ZelExactColumn::kNotExact, int scale = 0)
      : kind(kind), scale(scale) {}
  ZelExactColumn kind;
  int scale;
};

// The sum that a column of `kind` counts in; kExact also for kNotExact, which counts nowhere.
ZelChecksumGroup GroupOf(ZelExactColumn kind);

// How the mapped `column` takes part.
ZelExactColumn ExactColumnOf(const ZelMappedColumn& column);
// The same with the scale of a DECIMAL column.
ZelChecksumColumn ChecksumColumnOf(const ZelMappedColumn& column);

class CZelTableChecksum {
 public:
  // One entry per written column, in table order.
  explicit CZelTableChecksum(std::vector<ZelChecksumColumn> columns);

  // The table has an exact column, so that the sum of the exact columns exists.
  bool HasExactColumns() const { return Has(ZelChecksumGroup::kExact); }
  // The table has a column that counts in `group`.
  bool Has(ZelChecksumGroup group) const { return groups_[Index(group)].columns > 0; }
  // Written column `column` counts in the row text of its group.
  bool Counts(size_t column) const {
    return column < columns_.size() && columns_[column].kind != ZelExactColumn::kNotExact;
  }
  // The value of written column `column` of the current row, the bytes as the INSERT holds them
  // (UTF-8 text, a number's text, a blob's bytes). Columns come in table order; those not
  // counted are passed over. A number of a DOUBLE or DECIMAL column counts by the server's text
  // of it.
  void Value(size_t column, bool is_null, std::string_view bytes);
  // The current row is complete.
  void EndRow();
  // A checksum of the same columns without rows, for a part of the rows counted elsewhere.
  CZelTableChecksum Empty() const { return CZelTableChecksum(columns_); }
  // Adds the rows of `other` (of the same columns) to this sum.
  void Add(const CZelTableChecksum& other);
  // The sum of `group` over all rows so far, in decimal.
  std::string Sum(ZelChecksumGroup group = ZelChecksumGroup::kExact) const;

 private:
  struct Group {
    size_t columns = 0;
    unsigned long crc = 0;  // of the current row
    uint64_t low = 0;       // the sum: high * 2^64 + low
    uint64_t high = 0;
  };
  static size_t Index(ZelChecksumGroup group) { return static_cast<size_t>(group); }

  std::vector<ZelChecksumColumn> columns_;
  Group groups_[kChecksumGroups];
};

// The row text of `group` as MySQL computes it: CONCAT of IFNULL(CONCAT(LENGTH(x), ':', x), 'N')
// over the columns of the group, x the column in backquotes (`names`: the written columns'
// names in UTF-8), in CONVERT(... USING utf8mb4) for texts. Empty when the group has no column.
std::string RowTextExpression(const std::vector<std::string>& names,
                              const std::vector<ZelChecksumColumn>& columns,
                              ZelChecksumGroup group = ZelChecksumGroup::kExact);

// The sum of a table's DOUBLE or DECIMAL columns, as the manifest lists it.
struct ZelNumberSum {
  ZelChecksumGroup group = ZelChecksumGroup::kDouble;
  std::vector<std::string> columns;  // their names, in table order
  std::string row_text;              // RowTextExpression of the group
  std::string checksum;              // decimal
};
// The word of a number group's type in the manifest and the runner's sentences: "DOUBLE",
// "DECIMAL".
std::string_view NumberGroupType(ZelChecksumGroup group);
// The number sums of a table whose checksum is `checksum`, for each group of them that has a
// column: DOUBLE, then DECIMAL.
std::vector<ZelNumberSum> NumberSums(const std::vector<std::string>& names,
                                     const std::vector<ZelChecksumColumn>& columns,
                                     const CZelTableChecksum& checksum);

// ---------------------------------------------------------------------------------------------
// The server's text of a number (MySQL's and MariaDB's, as CONCAT and LENGTH of the column give
// it), for the values the host writes.

// Bytes of the longest text: a sign, 17 digits, "0.", 14 zeros, or an exponent.
inline constexpr size_t kServerNumberTextBytes = 40;

// The text of the value that `literal` (as the host writes a number: an integer, or RealText's
// shortest round-trip form) puts in a DOUBLE column: zero (also "-0", which the server reads as
// the integer 0) is "0"; otherwise the shortest digits that read back as the value, d.ddd times
// 10^e, in positional form where e is from -15 to 14, or 15 with digits after the point
// ("0.000000000000001", "100000000000000", "1234567890123456.8"), else as "d.ddde-X" with the
// exponent's digits alone and its sign only when negative ("1e15", "1.5e-16",
// "-1.7976931348623157e308"). Written into `buffer`, which the
// result points into. REQUIRES: `literal` is the text of a finite number.
std::string_view ServerDoubleText(std::string_view literal, char (&buffer)[kServerNumberTextBytes]);
std::string ServerDoubleText(double value);

// The text of the value that `literal` (an integer, or a number in positional form, as the host
// writes it for a DECIMAL column) puts in a DECIMAL column of `scale`: rounded half away from
// zero to `scale` digits after the point, which are all written, without a sign for zero
// ("0.5" in DECIMAL(10,2): "0.50"; "-0": "0.00"; "-0.004": "0.00"; "2.5" in DECIMAL(5,0): "3").
std::string ServerDecimalText(std::string_view literal, int scale);

// A value whose text the runner asks of the server before the first write, to find out whether
// the server writes numbers by the rules above.
struct ZelNumberProbe {
  std::string type;   // "DOUBLE" or "DECIMAL(p,s)"
  std::string value;  // the literal, as the host writes such a value
  std::string text;   // the text by the rules above
};
// The values at the edges of the rules: zero of both signs, the limits of the positional form
// (1e15, 1e16, 1e-15, 1e-16), 0.1 + 0.2, the largest and smallest doubles, a subnormal, an
// integer held as a real, seventeen digits; DECIMAL values that round, pad and lose their sign.
std::vector<ZelNumberProbe> NumberTextProbes();
