// The checksum of a table's values that the runner compares with the server's after the load:
// over the columns whose text MySQL gives back exactly as the host wrote it, each row's text
// (per column "N" for NULL, else "<bytes>:<value>") and the sum of the rows' CRC-32 (zlib's,
// the same as MySQL's CRC32()). The SQL expression of the same row text lets the server compute
// it: SUM(CRC32(<row text>)).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/mapping/mapped_column.h"

// How a column takes part in the row text.
enum class ZelExactColumn {
  kNotExact,  // reals, decimals, CHAR, BINARY, YEAR: MySQL's text may differ from the host's
  kInteger,   // the integer types: the decimal text
  kText,      // VARCHAR and the TEXT types: the UTF-8 text
  kBinary,    // VARBINARY and the BLOB types: the bytes
  kDate,      // DATE, DATETIME, TIME without fractions, which the mapping chooses only when
              // every value's text comes back unchanged (host/source/date_shape.h)
};

// How the mapped `column` takes part.
ZelExactColumn ExactColumnOf(const ZelMappedColumn& column);

class CZelTableChecksum {
 public:
  // One entry per written column, in table order.
  explicit CZelTableChecksum(std::vector<ZelExactColumn> columns);

  // The table has an exact column, so that it has a checksum at all.
  bool HasExactColumns() const { return exact_ > 0; }
  // Written column `column` counts in the row text.
  bool Counts(size_t column) const {
    return column < columns_.size() && columns_[column] != ZelExactColumn::kNotExact;
  }
  // The value of written column `column` of the current row, the bytes as the INSERT holds them
  // (UTF-8 text, a number's text, a blob's bytes). Columns come in table order; those not
  // exact are passed over.
  void Value(size_t column, bool is_null, std::string_view bytes);
  // The current row is complete.
  void EndRow();
  // A checksum of the same columns without rows, for a part of the rows counted elsewhere.
  CZelTableChecksum Empty() const { return CZelTableChecksum(columns_); }
  // Adds the rows of `other` (of the same columns) to this sum.
  void Add(const CZelTableChecksum& other);
  // The sum over all rows so far, in decimal.
  std::string Sum() const;

 private:
  std::vector<ZelExactColumn> columns_;
  size_t exact_ = 0;
  unsigned long crc_ = 0;  // of the current row
  uint64_t low_ = 0;       // the sum: high * 2^64 + low
  uint64_t high_ = 0;
};

// The row text as MySQL computes it: CONCAT of IFNULL(CONCAT(LENGTH(x), ':', x), 'N') over the
// exact columns, x the column in backquotes (`names`: the written columns' names in UTF-8), in
// CONVERT(... USING utf8mb4) for texts. Empty when no column is exact.
std::string RowTextExpression(const std::vector<std::string>& names,
                              const std::vector<ZelExactColumn>& columns);
