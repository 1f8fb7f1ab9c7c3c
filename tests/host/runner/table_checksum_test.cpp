/*
 * Checks the table checksum that the host computes while it writes rows, and the SQL expressions
 * with which a server can build the same row text. A row's text joins its columns as byte length,
 * colon and value, with N for NULL; the CRC-32 of each row's text is added to a sum. Integer,
 * text, binary and date columns share one sum, while DOUBLE and DECIMAL columns have a sum each,
 * over the text that the server would give for the number. The tests pass a row's values to
 * Value(), close the row with EndRow() and compare Sum() with figures from a separate CRC-32. The
 * last part pins the number texts and the expressions letter by letter.
 */
#include "host/runner/table_checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// CRC-32 as MySQL's CRC32() and zlib define it (reflected, polynomial 0xEDB88320), bit by bit:
// a reference of its own, not zlib's.
uint32_t ReferenceCrc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  // The bytes are taken as unsigned: a negative char such as 0xFF would be sign-extended and flip
  // the upper 24 bits of the register too.
  for (unsigned char b : bytes) {
    crc ^= b;
    // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the polynomial
    // is applied exactly when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  // The final inversion undoes the starting value for an empty input, whose CRC is therefore 0.
  return crc ^ 0xFFFFFFFFu;
}

// A length of 0 stands for a type written without one. The scale is left at its default; a test
// that needs one sets it afterwards.
ZelMappedColumn Column(const std::string& word, int length = 0) {
  ZelMappedColumn column;
  column.type_word = word;
  column.length = length;
  return column;
}

TEST(TableChecksumTest, TheReferenceIsCrc32) {
  EXPECT_EQ(ReferenceCrc32("123456789"), 0xCBF43926u);  // the standard's check value
}

// The type word alone does not decide: DATETIME is exact but DATETIME(3) is not, and DOUBLE has
// its own kind while DOUBLE with a length is not exact.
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
      {Column("DOUBLE"), ZelExactColumn::kDouble},
      {Column("DOUBLE", 10), ZelExactColumn::kNotExact},  // DOUBLE(10,2): fixed decimals
      {Column("DECIMAL", 10), ZelExactColumn::kDecimal},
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
  // The second column is not exact, so its values are passed in below but leave no trace in the
  // row text, not even an N for the NULL in the third row.
  CZelTableChecksum checksum({ZelExactColumn::kInteger, ZelExactColumn::kNotExact,
                              ZelExactColumn::kText, ZelExactColumn::kBinary});
  ASSERT_TRUE(checksum.HasExactColumns());
  // Before the first row the sum is the text "0", not an empty string.
  EXPECT_EQ(checksum.Sum(), "0");
  // In the first row "1:1", "3:abc" and "2:" with two blob bytes make 12 bytes; the explicit sizes
  // keep the zero byte from ending the string. The second row shows that NULL ("N") and an empty
  // value ("0:") differ. In the third, the length 5 counts bytes, as the last letter takes two in
  // UTF-8, and the literal is split so that the following "1" is not read as part of the hex
  // escape.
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
  // Has to be 64 bits wide: the three CRCs add up to 4782278791, which is more than 32 bits can
  // hold.
  uint64_t expected = 0;
  for (const auto& row : rows) {
    checksum.Value(0, false, row.id);
    checksum.Value(1, row.real == nullptr, row.real ? row.real : "");
    checksum.Value(2, row.text == nullptr, row.text ? row.text : "");
    checksum.Value(3, false, row.blob);
    // Closes the row; its CRC enters the sum here, so a row without this call would be missing
    // from the total.
    checksum.EndRow();
    expected += ReferenceCrc32(row.row_text);
  }
  EXPECT_EQ(checksum.Sum(), std::to_string(expected));
  // The same figures from another implementation (Python's zlib.crc32).
  EXPECT_EQ(expected, uint64_t{1387245124} + 814885864 + 2580147803);
}

TEST(TableChecksumTest, ADecimalColumnKeepsItsScale) {
  ZelMappedColumn decimal = Column("DECIMAL", 12);
  // The scale has to reach the checksum column, because the server writes a DECIMAL with every
  // digit of its scale: 0.5 in a column of scale 3 is 0.500.
  decimal.scale = 3;
  const ZelChecksumColumn c = ChecksumColumnOf(decimal);
  EXPECT_EQ(c.kind, ZelExactColumn::kDecimal);
  EXPECT_EQ(c.scale, 3);
  EXPECT_EQ(ChecksumColumnOf(Column("DOUBLE")).kind, ZelExactColumn::kDouble);
}

// The numbers go into sums of their own, by the server's text of each value: the sum of the
// exact columns is the one it is without them.
TEST(TableChecksumTest, NumbersAreSummedApartByTheServersText) {
  // A kind alone converts to a column; the DECIMAL column is written with its scale of 2, which
  // its texts depend on.
  CZelTableChecksum checksum({ZelExactColumn::kInteger,
                              ZelExactColumn::kDouble,
                              {ZelExactColumn::kDecimal, 2},
                              ZelExactColumn::kDouble});
  // The control: the same four columns with the numbers marked as not exact, so its sum covers the
  // id alone.
  CZelTableChecksum exact_alone({ZelExactColumn::kInteger, ZelExactColumn::kNotExact,
                                 ZelExactColumn::kNotExact, ZelExactColumn::kNotExact});
  EXPECT_TRUE(checksum.Has(ZelChecksumGroup::kDouble));
  EXPECT_TRUE(checksum.Has(ZelChecksumGroup::kDecimal));
  EXPECT_FALSE(exact_alone.Has(ZelChecksumGroup::kDouble));
  // In the first row 1e+15 becomes "1e15" (4 bytes) and -0 becomes "0", which gives "4:1e151:0";
  // the decimal 0.5 becomes "0.50". In the third, 1e-05 becomes "0.00001", 7 bytes long. The
  // lengths are those of the server's text, not of the literal in the INSERT.
  const struct {
    const char* id;
    const char* real;     // as the INSERT holds it
    const char* decimal;  // null: NULL
    const char* other;
    std::string double_text;  // the row text of the DOUBLE columns
    std::string decimal_text;
  } rows[] = {
      {"1", "1e+15", "0.5", "-0", "4:1e151:0", "4:0.50"},
      {"2", "0.1", nullptr, "123456789012345680000", "3:0.121:1.2345678901234568e20", "N"},
      {"3", "1e-05", "-12", "3", "7:0.000011:3", "6:-12.00"},
  };
  uint64_t doubles = 0;
  uint64_t decimals = 0;
  for (const auto& row : rows) {
    // Both objects get identical calls, so a difference between their plain sums could come only
    // from the number columns.
    for (CZelTableChecksum* c : {&checksum, &exact_alone}) {
      c->Value(0, false, row.id);
      c->Value(1, false, row.real);
      c->Value(2, row.decimal == nullptr, row.decimal ? row.decimal : "");
      c->Value(3, false, row.other);
      c->EndRow();
    }
    doubles += ReferenceCrc32(row.double_text);
    decimals += ReferenceCrc32(row.decimal_text);
  }
  EXPECT_EQ(checksum.Sum(), exact_alone.Sum());
  EXPECT_EQ(checksum.Sum(ZelChecksumGroup::kDouble), std::to_string(doubles));
  EXPECT_EQ(checksum.Sum(ZelChecksumGroup::kDecimal), std::to_string(decimals));

  // Rows counted in pieces add up to the same sums.
  CZelTableChecksum whole = checksum.Empty();
  CZelTableChecksum piece = checksum.Empty();
  // The other DOUBLE column gets no call in this row and adds nothing, not even an N: the row text
  // is "4:1e15" alone.
  piece.Value(1, false, "1e+15");
  piece.EndRow();
  whole.Add(piece);
  // Adding the same piece twice has to count it twice, so Add() sums the figures and leaves the
  // piece as it was.
  whole.Add(piece);
  // The CRC is widened before it is doubled, since twice a 32-bit value may not fit in 32 bits.
  EXPECT_EQ(whole.Sum(ZelChecksumGroup::kDouble),
            std::to_string(2 * uint64_t{ReferenceCrc32("4:1e15")}));
}

TEST(TableChecksumTest, NumberSumsNameTheirColumnsAndTheServersExpression) {
  const std::vector<std::string> names = {"id", "price", "total", "weight"};
  const std::vector<ZelChecksumColumn> columns = {ZelExactColumn::kInteger,
                                                  ZelExactColumn::kDouble,
                                                  {ZelExactColumn::kDecimal, 2},
                                                  ZelExactColumn::kDouble};
  CZelTableChecksum checksum(columns);
  checksum.Value(0, false, "1");
  checksum.Value(1, false, "2.5");
  // A NULL is passed with an empty text; the flag decides, so the column gives "N" and not "0:".
  checksum.Value(2, true, "");
  checksum.Value(3, true, "");
  checksum.EndRow();
  // The plain expression covers the id alone; the number columns appear in the expressions of
  // their own groups.
  EXPECT_EQ(RowTextExpression(names, columns),
            "CONCAT(IFNULL(CONCAT(LENGTH(`id`), ':', `id`), 'N'))");
  // The groups come out with DOUBLE before DECIMAL, whatever the order of the columns, and within
  // a group the columns keep the table's order even when others stand between them.
  const std::vector<ZelNumberSum> sums = NumberSums(names, columns, checksum);
  ASSERT_EQ(sums.size(), 2u);
  EXPECT_EQ(NumberGroupType(sums[0].group), "DOUBLE");
  EXPECT_EQ(sums[0].columns, (std::vector<std::string>{"price", "weight"}));
  EXPECT_EQ(sums[0].row_text,
            "CONCAT(IFNULL(CONCAT(LENGTH(`price`), ':', `price`), 'N'), "
            "IFNULL(CONCAT(LENGTH(`weight`), ':', `weight`), 'N'))");
  EXPECT_EQ(sums[0].checksum, std::to_string(ReferenceCrc32("3:2.5N")));
  EXPECT_EQ(NumberGroupType(sums[1].group), "DECIMAL");
  EXPECT_EQ(sums[1].columns, (std::vector<std::string>{"total"}));
  // A row whose columns are all NULL still counts: it adds the CRC of "N" and not zero.
  EXPECT_EQ(sums[1].checksum, std::to_string(ReferenceCrc32("N")));
  // Without number columns there is no entry at all, rather than entries with a sum of 0.
  EXPECT_TRUE(
      NumberSums({"id"}, {ZelExactColumn::kInteger}, CZelTableChecksum({ZelExactColumn::kInteger}))
          .empty());
}

// The texts that MariaDB 10.11 gave for DOUBLE columns that these literals were inserted into
// (SELECT CONCAT(column)); tests/e2e/streamed_run_integrity_test.cpp asks the private server
// again, for these and many more.
TEST(ServerNumberTextTest, DoubleAsTheServerWritesIt) {
  // The cases sit around the points where the form changes. Whole numbers from 1e15 up get an
  // exponent, while 999999999999999.9 and 1234567890123456.8 stay plain. On the small side 1e-15
  // is still written out with its zeros and 1e-16 is not. The exponent loses its plus sign, and
  // minus zero loses its sign.
  const struct {
    const char* literal;
    const char* text;
  } cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"3", "3"},
      {"0.1", "0.1"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"0.9999999999999999", "0.9999999999999999"},
      {"1.0000000000000002", "1.0000000000000002"},
      {"123.456", "123.456"},
      {"-0.5", "-0.5"},
      {"100000000000000", "100000000000000"},
      {"-100000000000000", "-100000000000000"},
      {"999999999999999.9", "999999999999999.9"},
      {"1e+15", "1e15"},
      {"-1e+15", "-1e15"},
      {"1.5e+15", "1.5e15"},
      {"1234567890123456.8", "1234567890123456.8"},
      {"4503599627370496", "4.503599627370496e15"},
      {"9007199254740992", "9.007199254740992e15"},
      {"9999999999999998", "9.999999999999998e15"},
      {"1e+16", "1e16"},
      {"1.5e+16", "1.5e16"},
      {"12345678901234568", "1.2345678901234568e16"},
      {"123456789012345680000", "1.2345678901234568e20"},
      {"1e+21", "1e21"},
      {"1e+100", "1e100"},
      {"1.7976931348623157e+308", "1.7976931348623157e308"},
      {"-1.7976931348623157e+308", "-1.7976931348623157e308"},
      {"0.001", "0.001"},
      {"0.0001", "0.0001"},
      {"1e-05", "0.00001"},
      {"1e-06", "0.000001"},
      {"1.5e-07", "0.00000015"},
      {"1.2345678901234568e-10", "0.00000000012345678901234568"},
      {"1e-14", "0.00000000000001"},
      {"1.234e-14", "0.00000000000001234"},
      {"1e-15", "0.000000000000001"},
      {"1.2345678901234568e-15", "0.0000000000000012345678901234568"},
      {"-1.2345678901234568e-15", "-0.0000000000000012345678901234568"},
      {"1e-16", "1e-16"},
      {"1.2345678901234568e-16", "1.2345678901234568e-16"},
      {"1.5e-100", "1.5e-100"},
      {"1e-300", "1e-300"},
      {"2.2250738585072014e-308", "2.2250738585072014e-308"},
      {"2.225073858507201e-308", "2.225073858507201e-308"},
      {"5e-324", "5e-324"},
      {"-5e-324", "-5e-324"},
  };
  for (const auto& c : cases) {
    // The caller provides the space for the text; the buffer lives until the comparison on the
    // next line is done.
    char buffer[kServerNumberTextBytes];
    EXPECT_EQ(ServerDoubleText(c.literal, buffer), c.text) << c.literal;
  }
  // This overload takes the double itself instead of its literal and has to follow the same rules,
  // including the lost sign of minus zero.
  EXPECT_EQ(ServerDoubleText(-0.0), "0");
  // The sum is not the double nearest to 0.3, so the text needs all 17 digits to give back the
  // same value.
  EXPECT_EQ(ServerDoubleText(0.1 + 0.2), "0.30000000000000004");
}

// DECIMAL(p,s) as MariaDB 10.11 gave it for the literal inserted (and for CAST(literal AS
// DECIMAL(p,s))).
TEST(ServerNumberTextTest, DecimalWithEveryDigitOfItsScale) {
  // Halves are rounded away from zero: 0.5 at scale 0 gives 1 and -0.005 at scale 2 gives -0.01. A
  // carry may lengthen the number, as 9.995 becomes 10.00, and a negative value that rounds to
  // zero loses its sign. The work has to be done on the digits: as a double, 1.005 lies just below
  // the half and would give 1.00 instead of 1.01.
  const struct {
    const char* literal;
    int scale;
    const char* text;
  } cases[] = {
      {"-0", 2, "0.00"},
      {"-0", 0, "0"},
      {"0", 20, "0.00000000000000000000"},
      {"0.5", 2, "0.50"},
      {"3", 2, "3.00"},
      {"42", 0, "42"},
      {"-0.05", 2, "-0.05"},
      {"12345678.9", 2, "12345678.90"},
      {"0.5", 0, "1"},
      {"-0.5", 0, "-1"},
      {"-0.4", 0, "0"},
      {"-0.004", 2, "0.00"},
      {"-0.005", 2, "-0.01"},
      {"1.005", 2, "1.01"},
      {"9.995", 2, "10.00"},
      {"999.999", 2, "1000.00"},
      {"0.00000000000000000001", 20, "0.00000000000000000001"},
      {"1234567890.1234567890123456789", 20, "1234567890.12345678901234567890"},
      {"007.50", 1, "7.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServerDecimalText(c.literal, c.scale), c.text) << c.literal << " " << c.scale;
  }
}

TEST(TableChecksumTest, NoExactColumnNoChecksum) {
  CZelTableChecksum checksum({ZelExactColumn::kNotExact});
  EXPECT_FALSE(checksum.HasExactColumns());
  // Without an exact column there is nothing to concatenate, so the expression is empty; the
  // manifest writes an empty row text as null.
  EXPECT_EQ(RowTextExpression({"r"}, {ZelExactColumn::kNotExact}), "");
}

TEST(TableChecksumTest, TheServersExpressionOfTheSameRowText) {
  // Text columns are converted to utf8mb4 before LENGTH, which counts bytes, so that length and
  // bytes match the UTF-8 text the host sums, whatever the column's character set. CONCAT with a
  // NULL gives NULL, which IFNULL turns into N. The column r is not exact and is skipped, and the
  // backtick in the third name is doubled to keep it inside the quoted name.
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
