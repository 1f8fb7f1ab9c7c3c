/*
 * Computes a table checksum that does not depend on the order of the rows: a CRC-32 over each
 * row's text, summed into a 128-bit number. Value feeds the columns of a row in order, EndRow adds
 * the row to the sum, and Add merges the sum of another part of the table. RowTextExpression
 * writes SQL that builds the same row text on the server, so a change to the format in one must be
 * made in the other. ExactColumnOf decides which column types take part.
 */
#include "host/runner/table_checksum.h"

#include <zlib.h>

#include <charconv>

#include "host/base/ascii_case.h"
#include "host/mapping/mysql_type_words.h"
#include "platform/text.h"
#include "script/script_quoting.h"

ZelExactColumn ExactColumnOf(const ZelMappedColumn& column) {
  const std::string word = AsciiUpper(column.type_word);
  if (IntegerRank(word) >= 0) return ZelExactColumn::kInteger;
  if (word == "VARCHAR" || word == "TINYTEXT" || word == "TEXT" || word == "MEDIUMTEXT" ||
      word == "LONGTEXT") {
    return ZelExactColumn::kText;
  }
  if (word == "VARBINARY" || word == "TINYBLOB" || word == "BLOB" || word == "MEDIUMBLOB" ||
      word == "LONGBLOB") {
    return ZelExactColumn::kBinary;
  }
  // Without a fraction of seconds in the type: with one, MySQL pads every value's fraction.
  if ((word == "DATE" || word == "DATETIME" || word == "TIME") && column.length == 0) {
    return ZelExactColumn::kDate;
  }
  // Types not named above are left out of the row text.
  return ZelExactColumn::kNotExact;
}

CZelTableChecksum::CZelTableChecksum(std::vector<ZelExactColumn> columns)
    : columns_(std::move(columns)) {
  for (ZelExactColumn c : columns_) exact_ += c != ZelExactColumn::kNotExact ? 1 : 0;
}

void CZelTableChecksum::Value(size_t column, bool is_null, std::string_view bytes) {
  // A column left out adds nothing, not even the "N" of a null.
  if (!Counts(column)) return;
  auto add = [this](std::string_view piece) {
    // zlib counts in uInt: a piece of any size goes in slices.
    while (!piece.empty()) {
      const uInt size = static_cast<uInt>(std::min<size_t>(piece.size(), uInt{1} << 30));
      crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(piece.data()), size);
      piece.remove_prefix(size);
    }
  };
  if (is_null) {
    // A value's text begins with a digit of its length, so a null cannot be taken for one.
    add("N");
    return;
  }
  // The length keeps neighbouring values apart: "ab", "c" gives 2:ab1:c, while "a", "bc" gives
  // 1:a2:bc. A 64-bit size has at most 20 digits, which leaves room for the colon.
  char length[24];
  char* end = std::to_chars(length, length + sizeof length - 1, bytes.size()).ptr;
  *end++ = ':';
  add(std::string_view(length, static_cast<size_t>(end - length)));
  add(bytes);
}

void CZelTableChecksum::EndRow() {
  const uint64_t before = low_;
  low_ += crc_;
  // An unsigned sum that wraps is smaller than before, which marks the carry into the high half.
  if (low_ < before) ++high_;
  crc_ = 0;
}

void CZelTableChecksum::Add(const CZelTableChecksum& other) {
  const uint64_t before = low_;
  low_ += other.low_;
  high_ += other.high_ + (low_ < before ? 1 : 0);
}

std::string CZelTableChecksum::Sum() const {
  if (high_ == 0) return std::to_string(low_);
  // high * 2^64 + low in decimal, by long division of the four 32-bit digits.
  uint32_t digits[4] = {static_cast<uint32_t>(high_ >> 32), static_cast<uint32_t>(high_),
                        static_cast<uint32_t>(low_ >> 32), static_cast<uint32_t>(low_)};
  std::string text;
  for (;;) {
    bool zero = true;
    uint64_t rest = 0;
    for (uint32_t& d : digits) {
      // The rest is at most 9, so the value stays below 10 * 2^32 and its tenth fits in 32 bits
      // again.
      const uint64_t value = (rest << 32) | d;
      d = static_cast<uint32_t>(value / 10);
      rest = value % 10;
      zero = zero && d == 0;
    }
    // Each pass yields the lowest digit still left, so it goes in front: for high 1 and low 0 the
    // first is the 6 that ends 18446744073709551616.
    text.insert(text.begin(), static_cast<char>('0' + rest));
    if (zero) break;
  }
  return text;
}

std::string RowTextExpression(const std::vector<std::string>& names,
                              const std::vector<ZelExactColumn>& columns) {
  std::string parts;
  for (size_t i = 0; i < columns.size() && i < names.size(); ++i) {
    if (columns[i] == ZelExactColumn::kNotExact) continue;
    std::string x = zel::ToUtf8(zel::BackquoteIdentifier(zel::FromUtf8(names[i])));
    // LENGTH counts bytes, so the text must be in UTF-8 for the length and the bytes to match
    // those given to Value.
    if (columns[i] == ZelExactColumn::kText) x = "CONVERT(" + x + " USING utf8mb4)";
    if (!parts.empty()) parts += ", ";
    // CONCAT is NULL when an argument is NULL, which IFNULL turns into the "N".
    parts += "IFNULL(CONCAT(LENGTH(" + x + "), ':', " + x + "), 'N')";
  }
  if (parts.empty()) return "";
  return "CONCAT(" + parts + ")";
}
