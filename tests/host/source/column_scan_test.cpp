/*
 * Checks the scan that sums up a column's values: how many there are of each storage class, their
 * ranges, digits and lengths, and the rows of the first troublesome ones. Small builders make
 * values, and AddToScan takes them in one after another with row numbers from 1. The fast measures
 * of texts and reals are held against slow, plain ones on chosen and random input. Scans of parts
 * are then joined by AppendScan and compared with one scan of the whole. The remaining tests
 * compare single fields with results worked out by hand, the last of them on a table read from a
 * SQLite database.
 */
#include "host/source/column_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/source/value_measure.h"
#include "host/source/value_text.h"
#include "host_test_util.h"
#include "platform/text.h"
#include "scan_text.h"

namespace {

ZelSourceValue Int(int64_t v) { return {ZelStorageClass::kInteger, v, 0, {}}; }
ZelSourceValue Real(double v) { return {ZelStorageClass::kReal, 0, v, {}}; }
// The value only views the characters, so they must outlive it. A literal with a zero character
// needs an explicit length, since the conversion from a plain literal stops at the first zero.
ZelSourceValue Text(std::string_view v) { return {ZelStorageClass::kText, 0, 0, v}; }
ZelSourceValue Blob(std::string_view v) { return {ZelStorageClass::kBlob, 0, 0, v}; }

ZelColumnScan Scan(std::initializer_list<ZelSourceValue> values) {
  ZelColumnScan scan;
  int64_t row = 0;
  // The row is counted up before the call, so the first value is row 1. A NULL takes a row number
  // like any other value, which the expected row numbers below rely on.
  for (const auto& value : values) AddToScan(scan, value, ++row);
  return scan;
}

// The two measures as the scan first took them, plainly: a text through the library's UTF-8
// check and decoder, a real through the digits of its whole positional text. What the faster
// MeasureText and RealDigits must give.
namespace reference {

// A text that is not valid UTF-8 counts its bytes as characters and leaves `largest` as it was
// initialised. So "caf\xe9" measures 4 characters from 4 bytes, and "caf\xc3\xa9" also 4, but from
// 5 bytes and with U+00E9 as the largest.
ZelTextMeasure MeasureText(std::string_view text) {
  ZelTextMeasure measure;
  measure.valid_utf8 = zel::IsValidUtf8(text);
  measure.chars = text.size();
  if (measure.valid_utf8) {
    measure.chars = 0;
    // `i` moves on by the bytes that the decoder consumed while `chars` goes up by one, so the
    // loop counts code points. It runs only after the validity check, so the decoder meets no
    // broken sequence here.
    for (size_t i = 0; i < text.size(); ++measure.chars) {
      char32_t code = 0;
      i += zel::DecodeUtf8(text, i, code);
      measure.largest = std::max(measure.largest, code);
    }
  }
  // Looked for in the raw bytes, whether or not they are valid: "\xff\0" is broken UTF-8 and still
  // has a zero.
  measure.has_zero = text.find('\0') != std::string_view::npos;
  return measure;
}

// Leading zeros of the integer part take no place ("0.5": 0 and 1, "-0": 0 and 0).
void RealDigits(double value, int* before, int* after) {
  const std::string text = RealTextFixed(value);
  // Without a point, find gives npos, which min turns into the length of the text: all of it is
  // then the integer part. For -123.456 the text has 8 characters, the point is at 4 and the
  // digits start at 1, so 3 places come before it and 8 - 4 - 1 = 3 after.
  const size_t point = std::min(text.find('.'), text.size());
  size_t start = text[0] == '-' ? 1 : 0;
  while (start < point && text[start] == '0') ++start;
  *before = static_cast<int>(point - start);
  *after = point == text.size() ? 0 : static_cast<int>(text.size() - point - 1);
}

}  // namespace reference

// Values that take every path of the scan: reals at the edges of their positional text,
// integers at the edges of their range, texts in and out of ASCII, well-formed UTF-8 and every
// way of breaking it, zero characters inside and outside the 8-byte steps, numeric and date
// texts.
std::vector<ZelSourceValue> TrickyValues() {
  // Static, because the returned values view these strings after the function has returned. Some
  // literals are split in two because a hex escape takes every hex digit that follows: "\xac"
  // directly before "bbb" would be read as one overlong escape.
  static const std::vector<std::string> texts = {
      "", "a", "abc", "abcdefg", "abcdefgh", "abcdefghi", std::string(100, 'x') + "~", "\x7f",
      "abcdefgh\x7f", "~~~~~~~~", std::string(33, 'A'), "\xc3\xa9", "caf\xc3\xa9", "\xe2\x82\xac",
      "\xf0\x9f\x98\x80",
      "aaaaaaaa\xe2\x82\xac"
      "bbbbbbbbb\xf0\x9f\x98\x80"
      "cc",
      "\xf4\x8f\xbf\xbf", "\xef\xbf\xbf", "\xed\x9f\xbf", "\xee\x80\x80",
      // Not UTF-8: a lone continuation byte, overlong forms, encoded surrogates, past
      // U+10FFFF, bytes that never lead, sequences cut short.
      "\x80", "abcdefgh\x80", "\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xf0\x80\x80\xaf",
      "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff", "\xfe",
      "\xe2\x82", "abc\xf0\x9f\x98", "\xc3", "\xc3\xa9\xc3", "\xe2\x28\xa1", "caf\xe9",
      std::string("a\0b", 3), std::string("\0", 1), std::string("abcdefgh\0ijk", 12),
      std::string("abcdefghijklmno\0", 16), std::string("\xff\0", 2), std::string("\0\xff", 2),
      std::string("\xe2\x82\xac\0", 4), "end ", " ", "  x", "tab\t", "-12.50", "0.5", "007", "+3",
      ".5", "5.", "1e5", "-", "+", ".", "1.2.3", "-0012.500", "12345678901234567890.123", "0",
      "00.000", "2012-03-04", "2012-02-29", "2011-02-29", "0999-01-01", "2012-03-04 05:06:07",
      "2012-03-04 05:06:07.123456", "2012-03-04 05:06:07.1234567", "12:00:00", "12:00:00.5",
      "23:59:59.999999", "24:00:00", "2012-13-01"};
  static const std::vector<std::string> blobs = {"", "ab", std::string(1000, '\xff')};
  std::vector<ZelSourceValue> values;
  // The infinities and NaN at the end serve the test of appended scans; the comparison of digits
  // leaves them out, as they have no positional digits.
  for (double real : {0.1,
                      1e-7,
                      1e300,
                      -0.0,
                      0.0,
                      123.456,
                      -123.456,
                      5e-324,
                      -5e-324,
                      1.7976931348623157e308,
                      -1.7976931348623157e308,
                      2.2250738585072014e-308,
                      1e-300,
                      0.5,
                      2.5e-5,
                      1.5,
                      100.0,
                      1e15,
                      1e16,
                      1e22,
                      1e23,
                      9007199254740991.0,
                      9007199254740992.0,
                      9007199254740994.0,
                      4503599627370495.5,
                      1234567890123456.7,
                      123456789012345678.0,
                      0.000123,
                      3.14159,
                      1.0 / 3,
                      std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN()}) {
    values.push_back(Real(real));
  }
  // INT64_MIN is here because its magnitude does not fit in int64_t: counting its digits after a
  // plain negation would overflow.
  for (int64_t integer : {int64_t{0}, int64_t{-1}, int64_t{1}, int64_t{9}, int64_t{10},
                          int64_t{-99}, int64_t{100}, INT64_MIN, INT64_MAX}) {
    values.push_back(Int(integer));
  }
  for (const auto& text : texts) values.push_back(Text(text));
  for (const auto& blob : blobs) values.push_back(Blob(blob));
  // A value built without arguments is a NULL, as the count of nulls in a later test confirms.
  values.push_back(ZelSourceValue{});
  return values;
}

// Each call numbers its rows from 1 again, so the scan of a later part holds row numbers local to
// that part until AppendScan joins it to the ones before.
ZelColumnScan FastScan(const std::vector<ZelSourceValue>& values) {
  ZelColumnScan scan;
  int64_t row = 0;
  for (const auto& value : values) AddToScan(scan, value, ++row);
  return scan;
}

// Names a value in a failure message. Texts and blobs share the code after the switch, where bytes
// outside printable ASCII become hex escapes, so that broken UTF-8 stays readable in the test's
// output: the byte 0xe9 shows as \xe9.
std::string Shown(const ZelSourceValue& value) {
  switch (value.storage) {
    case ZelStorageClass::kInteger:
      return std::to_string(value.integer);
    case ZelStorageClass::kReal:
      return RealText(value.real);
    case ZelStorageClass::kNull:
      return "NULL";
    default:
      break;
  }
  std::string out = value.storage == ZelStorageClass::kBlob ? "blob " : "text ";
  // The bytes must be unsigned: where char is signed, a byte from 0x80 up would be negative, and
  // `c >> 4` would index before the start of kHex.
  for (unsigned char c : value.bytes) {
    static const char kHex[] = "0123456789abcdef";
    out += c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c))
                                 : std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
  }
  return out;
}

// A measure as one line, so that a failure shows which part of it differs.
std::string MeasureShown(const ZelTextMeasure& measure) {
  std::string out = measure.valid_utf8 ? "valid" : "invalid";
  out += ", chars ";
  out += std::to_string(measure.chars);
  out += ", largest ";
  out += std::to_string(static_cast<uint32_t>(measure.largest));
  out += measure.has_zero ? ", zero byte" : "";
  return out;
}

// Takes the measuring function as a pointer, so that the fast one and the reference go through the
// same formatting and can be compared as strings.
std::string DigitsShown(void (*digits)(double, int*, int*), double value) {
  // No real has -1 digits, so an output that the function leaves unset shows up in the text.
  int before = -1, after = -1;
  digits(value, &before, &after);
  std::string out = std::to_string(before);
  out += " before, ";
  out += std::to_string(after);
  out += " after";
  return out;
}

// Each tricky text and finite real, measured as the reference measures it.
TEST(ColumnScanTest, MeasuresTrickyValuesAsTheReferenceMeasures) {
  for (const auto& value : TrickyValues()) {
    if (value.storage == ZelStorageClass::kText) {
      EXPECT_EQ(MeasureShown(MeasureText(value.bytes)),
                MeasureShown(reference::MeasureText(value.bytes)))
          << Shown(value);
    } else if (value.storage == ZelStorageClass::kReal && std::isfinite(value.real)) {
      EXPECT_EQ(DigitsShown(RealDigits, value.real), DigitsShown(reference::RealDigits, value.real))
          << Shown(value);
    }
  }
}

// Random doubles over the whole range of bits and around every decimal exponent, and random
// texts made of pieces that are ASCII, UTF-8 and broken UTF-8.
TEST(ColumnScanTest, MeasuresRandomValuesAsTheReferenceMeasures) {
  // The seed is fixed and the standard defines this generator's sequence, so a failure comes back
  // on the next run. The remainders below are taken from the raw output because the results of the
  // library's distributions differ between implementations.
  std::mt19937_64 random(20261225);
  for (int i = 0; i < 200000; ++i) {
    double real;
    if (i % 2 == 0) {
      const uint64_t bits = random();
      // Copying the bits reaches every kind of double, including subnormals, infinities and NaN;
      // memcpy does it without breaking the aliasing rules.
      std::memcpy(&real, &bits, sizeof real);
    } else {
      // A few significant digits at a decimal exponent from -330 to 310.
      const auto digits = static_cast<double>(random() % 100000);
      const int exponent = static_cast<int>(random() % 641) - 330;
      real = digits * std::pow(10.0, exponent);
    }
    // Both branches can give a value that is not finite: random bits may spell a NaN, and at an
    // exponent of 310 the power is infinite, which times 0 digits is NaN. At the other end, 10 to
    // the -330 underflows to 0, and that zero is measured.
    if (!std::isfinite(real)) continue;
    ASSERT_EQ(DigitsShown(RealDigits, real), DigitsShown(reference::RealDigits, real))
        << Shown(Real(real));
  }
  // Pieces also act on each other when joined: "\xe2\x82" followed by "\x80" becomes a valid
  // three-byte character, while followed by "a" it stays cut short. "abcdefgh" moves what follows
  // by a whole 8-byte step.
  const std::vector<std::string> pieces = {"a",
                                           "Z",
                                           "~",
                                           "\x7f",
                                           " ",
                                           "0",
                                           ".",
                                           "-",
                                           std::string("\0", 1),
                                           "\xc3\xa9",
                                           "\xe2\x82\xac",
                                           "\xf0\x9f\x98\x80",
                                           "\xf4\x8f\xbf\xbf",
                                           "\x80",
                                           "\xc0",
                                           "\xed\xa0\x80",
                                           "\xf4\x90\x80\x80",
                                           "\xe2\x82",
                                           "\xff",
                                           "abcdefgh"};
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // From 0 to 23 pieces, so the empty text occurs too.
    const size_t count = random() % 24;
    for (size_t k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
    ASSERT_EQ(MeasureShown(MeasureText(text)), MeasureShown(reference::MeasureText(text)))
        << Shown(Text(text));
  }
}

// The scans of consecutive parts of a column, appended in order, are the scan of the whole,
// wherever the column is cut, also into parts without rows.
TEST(ColumnScanTest, AppendedScansOfPartsAreTheScanOfTheWhole) {
  std::vector<ZelSourceValue> values = TrickyValues();
  // The list is grouped by storage class; shuffling spreads the classes, so that the parts on both
  // sides of a cut hold a mixture.
  std::shuffle(values.begin(), values.end(), std::mt19937(11));
  const ZelColumnScan whole = FastScan(values);
  // Scans the half-open range from `from` to `to`; equal bounds give the scan of no rows.
  auto part = [&](size_t from, size_t to) {
    return FastScan(std::vector<ZelSourceValue>(values.begin() + static_cast<ptrdiff_t>(from),
                                                values.begin() + static_cast<ptrdiff_t>(to)));
  };
  const size_t n = values.size();
  // Both ends are included: at 0 the first part is empty, at n the second.
  for (size_t cut = 0; cut <= n; ++cut) {
    ZelColumnScan joined = part(0, cut);
    // The order matters, since rows of the second part follow those of the first: with the cut at
    // 3, a first invalid text in row 2 of the second part must come out as row 5.
    AppendScan(joined, part(cut, n));
    ASSERT_EQ(zeltest::ScanText(joined), zeltest::ScanText(whole)) << "cut at " << cut;
    ASSERT_TRUE(joined == whole);
  }
  // The single cuts above try every position; two cuts at once go in steps of 7 and 5 to keep the
  // number of pairs small. `second` starts at `first`, so the middle part is empty at times as
  // well.
  for (size_t first = 0; first <= n; first += 7) {
    for (size_t second = first; second <= n; second += 5) {
      ZelColumnScan joined = part(0, first);
      AppendScan(joined, part(first, second));
      AppendScan(joined, part(second, second));  // no rows
      AppendScan(joined, part(second, n));
      ASSERT_TRUE(joined == whole) << "cuts at " << first << " and " << second;
    }
  }
}

TEST(ColumnScanTest, CountsStorageClassesAndIntegerRange) {
  ZelColumnScan scan =
      Scan({Int(5), ZelSourceValue{}, Int(-300), Int(INT64_MAX), Real(1.5), Text("x"), Blob("ab")});
  // The NULL counts as a row but not in non_null, and the other six values divide into 3 integers,
  // 1 real, 1 text and 1 blob.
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
  // The sign takes no place: 9223372036854775808 has 19 digits, as many as INT64_MAX.
  EXPECT_EQ(Scan({Int(INT64_MIN)}).max_integer_digits, 19);
}

TEST(ColumnScanTest, MeasuresDigitsOfRealsAndNumericTexts) {
  ZelColumnScan scan = Scan({Real(0.5), Real(123.25), Real(1e-7), Text("-0012.500"), Text("7.")});
  EXPECT_EQ(scan.max_integer_digits, 3);   // 123.25; leading zeros do not count
  EXPECT_EQ(scan.max_fraction_digits, 7);  // 0.0000001
  // A sign, leading zeros and a point at the end leave a text numeric; the next line shows that an
  // exponent, a lone point or a second point does not.
  EXPECT_EQ(scan.numeric_texts, 2);
  EXPECT_EQ(Scan({Text("1e5"), Text("."), Text("1.2.3")}).numeric_texts, 0);
  ZelColumnScan big = Scan({Real(1e22)});
  // 1e22 written out is a 1 and 22 zeros, hence 23 places before the point and none after.
  EXPECT_EQ(big.max_integer_digits, 23);
  EXPECT_EQ(big.max_fraction_digits, 0);
}

TEST(ColumnScanTest, FindsTheFirstValuesMySQLCannotHold) {
  // Rows 2, 4 and 5 hold the first of each kind. The NaN in row 6 and the second invalid text in
  // row 7 must not replace the rows already noted.
  ZelColumnScan scan = Scan({Real(1), Real(INFINITY), Text("ok"), Text("caf\xe9"),
                             Text(std::string_view("a\0", 2)), Real(NAN), Text("\xff")});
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
  ZelColumnScan scan = Scan(
      {Text("abc"), Text("\xe2\x82\xac\xe2\x82\xac"), Text("a\xf0\x9f\x98\x80"), Text("end ")});
  // The two maxima come from different texts: "end " has the most characters, 4, its blank
  // included, while the two euro signs have only 2 characters but 6 bytes.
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
  // "soon" has no date shape and counts only here: 1 date, 2 datetimes, 1 time and this one make
  // 5.
  EXPECT_EQ(scan.texts, 5);
  EXPECT_EQ(scan.date_texts, 1);
  EXPECT_EQ(scan.datetime_texts, 2);
  // The fractions ".5" and ".25" have 1 and 2 digits. The time without a fraction gives 0, but in
  // the fields for times, so it does not lower this minimum.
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
  // Scans come in the order of the table's columns. The assertion stops the test here if one is
  // missing, because the lines below index all three.
  ASSERT_EQ(scans.size(), 3u);
  EXPECT_EQ(scans[0].rows, 3);
  EXPECT_EQ(scans[0].min_integer, 1);
  EXPECT_EQ(scans[0].max_integer, 10);
  EXPECT_EQ(scans[1].nulls, 1);
  // "kiwi fruit" with its blank has 10 characters.
  EXPECT_EQ(scans[1].max_text_chars, 10u);
  EXPECT_EQ(scans[2].reals, 2);
  // 12.25 sets both digit counts; the 0 of 0.5 takes no place.
  EXPECT_EQ(scans[2].max_integer_digits, 2);
  EXPECT_EQ(scans[2].max_fraction_digits, 2);
}

}  // namespace
