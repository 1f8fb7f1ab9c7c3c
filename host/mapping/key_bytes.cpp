/*
 * Counts the bytes a column takes in an index key: text and binary columns by prefix or length,
 * DECIMAL by its digits, other types by a fixed width.
 */
#include "host/mapping/key_bytes.h"

#include <algorithm>

#include "host/mapping/mysql_type_words.h"

namespace {

// Bytes of DECIMAL(precision, scale): nine digits take four bytes, the digits left over on
// each side of the point their share.
int DecimalBytes(int precision, int scale) {
  // Indexed by the digits beyond whole groups of nine: DECIMAL(10,2) has 8 digits before the point
  // (4 bytes) and 2 after it (1 byte), 5 in all.
  static constexpr int kLeftOver[9] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
  auto side = [](int digits) { return digits / 9 * 4 + kLeftOver[digits % 9]; };
  return side(precision - scale) + side(scale);
}

}  // namespace

bool IsLengthKeyPart(const ZelMappedColumn& column) {
  return column.kind == ZelTargetKind::kText || column.kind == ZelTargetKind::kBinary;
}

int KeyPartBytes(const ZelMappedColumn& column, int prefix, int bytes_per_char) {
  constexpr int kBeyondAnyLimit = 1 << 30;
  if (IsLengthKeyPart(column)) {
    const int unit = column.kind == ZelTargetKind::kBinary ? 1 : bytes_per_char;
    // A prefix counts characters for text and bytes for binary: 10 at 4 bytes per character gives
    // 40.
    if (prefix > 0) return prefix * unit;
    if (IsTextOrBlobWord(column.type_word)) return kBeyondAnyLimit;
    return column.length * unit;
  }
  const std::string& word = column.type_word;
  if (word == "DECIMAL") return DecimalBytes(column.length, column.scale);
  if (word == "DOUBLE" || word == "DATETIME") return 8;  // DATETIME: 5 from MySQL 5.6.4 on
  if (word == "FLOAT" || word == "TIMESTAMP") return 4;
  if (word == "DATE" || word == "TIME") return 3;
  if (word == "YEAR" || word == "BOOL") return 1;
  switch (IntegerRank(word)) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 4;
    // Rank 4, BIGINT, and words without a case here count as 8.
    default:
      return 8;
  }
}
