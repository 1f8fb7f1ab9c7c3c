#include "host/runner/table_checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// CRC-32 as MySQL's CRC32() and zlib define it (reflected, polynomial 0xEDB88320), bit by bit:
// a reference of its own, not zlib's.
uint32_t ReferenceCrc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

ZelMappedColumn Column(const std::string& word, int length = 0) {
  ZelMappedColumn column;
  column.type_word = word;
  column.length = length;
  return column;
}

TEST(TableChecksumTest, TheReferenceIsCrc32) {
  EXPECT_EQ(ReferenceCrc32("123456789"), 0xCBF43926u);  // the standard's check value
}

TEST(TableChecksumTest, OnlyColumnsWhoseTextMySQLGivesBackCount) {
  const struct {
    ZelMappedColumn column;
    ZelExactColumn exact;
  } cases[] = {
      {Column("BIGINT"), ZelExactColumn::kInteger},
      {Column("TINYINT"), ZelExactColumn::kInteger},
      {Column("BOOL"), ZelExactColumn::kInteger},
      {Column("VARCHAR", 255), ZelExactColumn::kText},
      {Column("MEDIUMTEXT"), ZelExactColumn::kText},
      {Column("VARBINARY", 16), ZelExactColumn::kBinary},
      {Column("LONGBLOB"), ZelExactColumn::kBinary},
      {Column("DATE"), ZelExactColumn::kDate},
      {Column("DATETIME"), ZelExactColumn::kDate},
      {Column("TIME"), ZelExactColumn::kDate},
      {Column("DATETIME", 3), ZelExactColumn::kNotExact},  // fractions padded by MySQL
      {Column("DOUBLE"), ZelExactColumn::kNotExact},
      {Column("DECIMAL", 10), ZelExactColumn::kNotExact},
      {Column("CHAR", 4), ZelExactColumn::kNotExact},
      {Column("BINARY", 4), ZelExactColumn::kNotExact},
      {Column("YEAR"), ZelExactColumn::kNotExact},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExactColumnOf(c.column), c.exact) << c.column.type_word << " " << c.column.length;
  }
}

// Three rows over an integer, a real (left out), a text and a blob column: each row's text is
// written out here by the rule, its CRC-32 taken by the reference, and the sum compared.
TEST(TableChecksumTest, SumsTheCrcOfEachRowsText) {
  CZelTableChecksum checksum({ZelExactColumn::kInteger, ZelExactColumn::kNotExact,
                              ZelExactColumn::kText, ZelExactColumn::kBinary});
  ASSERT_TRUE(checksum.HasExactColumns());
  EXPECT_EQ(checksum.Sum(), "0");
  const struct {
    const char* id;
    const char* real;
    const char* text;  // null: NULL
    std::string blob;
    std::string row_text;
  } rows[] = {
      {"1", "0.5", "abc", std::string("\x00\xff", 2), std::string("1:13:abc2:\x00\xff", 12)},
      {"-7", "1e300", nullptr, "", "2:-7N0:"},
      {"42", nullptr, "caf\xc3\xa9", "x",
       "2:425:caf\xc3\xa9"
       "1:x"},
  };
  uint64_t expected = 0;
  for (const auto& row : rows) {
    checksum.Value(0, false, row.id);
    checksum.Value(1, row.real == nullptr, row.real ? row.real : "");
    checksum.Value(2, row.text == nullptr, row.text ? row.text : "");
    checksum.Value(3, false, row.blob);
    checksum.EndRow();
    expected += ReferenceCrc32(row.row_text);
  }
  EXPECT_EQ(checksum.Sum(), std::to_string(expected));
  // The same figures from another implementation (Python's zlib.crc32).
  EXPECT_EQ(expected, uint64_t{1387245124} + 814885864 + 2580147803);
}

TEST(TableChecksumTest, NoExactColumnNoChecksum) {
  CZelTableChecksum checksum({ZelExactColumn::kNotExact});
  EXPECT_FALSE(checksum.HasExactColumns());
  EXPECT_EQ(RowTextExpression({"r"}, {ZelExactColumn::kNotExact}), "");
}

TEST(TableChecksumTest, TheServersExpressionOfTheSameRowText) {
  EXPECT_EQ(
      RowTextExpression({"id", "r", "na`me", "b", "d"},
                        {ZelExactColumn::kInteger, ZelExactColumn::kNotExact, ZelExactColumn::kText,
                         ZelExactColumn::kBinary, ZelExactColumn::kDate}),
      "CONCAT(IFNULL(CONCAT(LENGTH(`id`), ':', `id`), 'N'), "
      "IFNULL(CONCAT(LENGTH(CONVERT(`na``me` USING utf8mb4)), ':', "
      "CONVERT(`na``me` USING utf8mb4)), 'N'), "
      "IFNULL(CONCAT(LENGTH(`b`), ':', `b`), 'N'), "
      "IFNULL(CONCAT(LENGTH(`d`), ':', `d`), 'N'))");
}

}  // namespace
