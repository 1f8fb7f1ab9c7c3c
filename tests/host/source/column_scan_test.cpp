#include "host/source/column_scan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host_test_util.h"

namespace {

ZelSourceValue Int(int64_t v) { return {ZelStorageClass::kInteger, v, 0, {}}; }
ZelSourceValue Real(double v) { return {ZelStorageClass::kReal, 0, v, {}}; }
ZelSourceValue Text(std::string_view v) { return {ZelStorageClass::kText, 0, 0, v}; }
ZelSourceValue Blob(std::string_view v) { return {ZelStorageClass::kBlob, 0, 0, v}; }

ZelColumnScan Scan(std::initializer_list<ZelSourceValue> values) {
  ZelColumnScan scan;
  int64_t row = 0;
  for (const auto& value : values) AddToScan(scan, value, ++row);
  return scan;
}

TEST(ColumnScanTest, CountsStorageClassesAndIntegerRange) {
  ZelColumnScan scan = Scan({Int(5), ZelSourceValue{}, Int(-300), Int(INT64_MAX), Real(1.5),
                             Text("x"), Blob("ab")});
  EXPECT_EQ(scan.rows, 7);
  EXPECT_EQ(scan.nulls, 1);
  EXPECT_EQ(scan.non_null(), 6);
  EXPECT_EQ(scan.integers, 3);
  EXPECT_EQ(scan.reals, 1);
  EXPECT_EQ(scan.texts, 1);
  EXPECT_EQ(scan.blobs, 1);
  EXPECT_EQ(scan.min_integer, -300);
  EXPECT_EQ(scan.max_integer, INT64_MAX);
  EXPECT_FALSE(scan.has_zero_integer);
  EXPECT_EQ(scan.max_integer_digits, 19);
  EXPECT_EQ(scan.max_fraction_digits, 1);
  EXPECT_EQ(scan.max_blob_bytes, 2u);
  EXPECT_TRUE(Scan({Int(0)}).has_zero_integer);
  EXPECT_EQ(Scan({Int(INT64_MIN)}).max_integer_digits, 19);
}

TEST(ColumnScanTest, MeasuresDigitsOfRealsAndNumericTexts) {
  ZelColumnScan scan = Scan({Real(0.5), Real(123.25), Real(1e-7), Text("-0012.500"), Text("7.")});
  EXPECT_EQ(scan.max_integer_digits, 3);   // 123.25; leading zeros do not count
  EXPECT_EQ(scan.max_fraction_digits, 7);  // 0.0000001
  EXPECT_EQ(scan.numeric_texts, 2);
  EXPECT_EQ(Scan({Text("1e5"), Text("."), Text("1.2.3")}).numeric_texts, 0);
  ZelColumnScan big = Scan({Real(1e22)});
  EXPECT_EQ(big.max_integer_digits, 23);
  EXPECT_EQ(big.max_fraction_digits, 0);
}

TEST(ColumnScanTest, FindsTheFirstValuesMySQLCannotHold) {
  ZelColumnScan scan =
      Scan({Real(1), Real(INFINITY), Text("ok"), Text("caf\xe9"), Text(std::string_view("a\0", 2)),
            Real(NAN), Text("\xff")});
  EXPECT_EQ(scan.first_non_finite_row, 2);
  EXPECT_TRUE(scan.has_non_finite_real());
  EXPECT_EQ(scan.first_invalid_utf8_row, 4);
  EXPECT_FALSE(scan.all_texts_valid_utf8());
  EXPECT_EQ(scan.first_zero_character_row, 5);
  ZelColumnScan clean = Scan({Text("fine")});
  EXPECT_TRUE(clean.all_texts_valid_utf8());
  EXPECT_FALSE(clean.has_zero_character());
  EXPECT_FALSE(clean.has_non_finite_real());
}

TEST(ColumnScanTest, MeasuresTextsInCharactersAndBytes) {
  // "€" is 3 bytes, "😀" (outside the Basic Multilingual Plane) 4 bytes.
  ZelColumnScan scan = Scan({Text("abc"), Text("\xe2\x82\xac\xe2\x82\xac"),
                             Text("a\xf0\x9f\x98\x80"), Text("end ")});
  EXPECT_EQ(scan.max_text_chars, 4u);
  EXPECT_EQ(scan.max_text_bytes, 6u);
  EXPECT_EQ(scan.max_code_point, U'\U0001F600');
  EXPECT_EQ(scan.max_code_point_row, 3);
  EXPECT_TRUE(scan.has_trailing_blank);
  EXPECT_EQ(Scan({Text("\xff\xfe\xfd")}).max_text_chars, 3u);  // not UTF-8: bytes
}

TEST(ColumnScanTest, CountsDateShapesAndTheirFractions) {
  ZelColumnScan scan = Scan({Text("2012-03-04"), Text("2012-03-04 05:06:07.25"),
                             Text("2012-03-04 05:06:07.5"), Text("12:00:00"), Text("soon")});
  EXPECT_EQ(scan.texts, 5);
  EXPECT_EQ(scan.date_texts, 1);
  EXPECT_EQ(scan.datetime_texts, 2);
  EXPECT_EQ(scan.min_datetime_fraction, 1);
  EXPECT_EQ(scan.max_datetime_fraction, 2);
  EXPECT_EQ(scan.time_texts, 1);
  EXPECT_EQ(scan.min_time_fraction, 0);
}

TEST(ColumnScanTest, ScansAllColumnsOfATableInOnePass) {
  zeltest::TempDir dir;
  std::string path = dir.Path("scan.db");
  zeltest::MakeDatabase(path,
                        "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, price REAL);"
                        "INSERT INTO t VALUES (1, 'apple', 0.5), (2, NULL, 12.25), "
                        "(10, 'kiwi fruit', NULL);");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  auto scans = ScanTable(source, tables[0]);
  ASSERT_EQ(scans.size(), 3u);
  EXPECT_EQ(scans[0].rows, 3);
  EXPECT_EQ(scans[0].min_integer, 1);
  EXPECT_EQ(scans[0].max_integer, 10);
  EXPECT_EQ(scans[1].nulls, 1);
  EXPECT_EQ(scans[1].max_text_chars, 10u);
  EXPECT_EQ(scans[2].reals, 2);
  EXPECT_EQ(scans[2].max_integer_digits, 2);
  EXPECT_EQ(scans[2].max_fraction_digits, 2);
}

}  // namespace
