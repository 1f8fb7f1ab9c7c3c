/*
 * Tests how SQLite values become text for MySQL: the shortest and the fixed notation of reals, the
 * check for values the target cannot hold with its message, and the tagging of a value by storage
 * class and target kind. Reals go through both notations and are parsed again, so a lost digit
 * shows as a different double. The parameterized suites take their rows from case tables, whose
 * PrintTo overloads name a failing row. `Real` and `Text` build the source values for the later
 * tests.
 */
#include "host/source/value_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Comparing the end pointer makes sure the whole text was consumed; otherwise "0.1x" would pass as
// 0.1.
double ReadBack(const std::string& text) {
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
  return value;
}

struct RealCase {
  double value;
  const char* shortest;
  const char* fixed;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case with it instead
// of its raw bytes.
void PrintTo(const RealCase& c, std::ostream* out) { *out << c.shortest; }

class RealTextTest : public testing::TestWithParam<RealCase> {};

TEST_P(RealTextTest, IsShortestAndReadsBackTheSameDouble) {
  const RealCase& c = GetParam();
  EXPECT_EQ(RealText(c.value), c.shortest);
  EXPECT_EQ(RealTextFixed(c.value), c.fixed);
  EXPECT_EQ(ReadBack(RealText(c.value)), c.value);
  EXPECT_EQ(ReadBack(RealTextFixed(c.value)), c.value);
}

// The two notations differ just for 1e-7 and 1e22, where the shortest form has an exponent. 0.1 +
// 0.2 needs 17 significant digits to stay distinct from 0.3.
INSTANTIATE_TEST_SUITE_P(
    Values, RealTextTest,
    testing::Values(RealCase{0.1, "0.1", "0.1"}, RealCase{1.5, "1.5", "1.5"},
                    RealCase{5.0, "5", "5"}, RealCase{-2.25, "-2.25", "-2.25"},
                    RealCase{0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
                    RealCase{1e-7, "1e-07", "0.0000001"},
                    RealCase{1e22, "1e+22", "10000000000000000000000"},
                    RealCase{123456.789, "123456.789", "123456.789"},
                    RealCase{1.0 / 3, "0.3333333333333333", "0.3333333333333333"}));

TEST(RealTextTest, CarriesTheExtremes) {
  for (double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                       std::numeric_limits<double>::denorm_min(), -0.0}) {
    EXPECT_EQ(ReadBack(RealText(value)), value);
    EXPECT_EQ(ReadBack(RealTextFixed(value)), value);
  }
  // -0.0 == 0.0 holds, so the loop above cannot notice a lost sign; the text has to be compared.
  EXPECT_EQ(RealText(-0.0), "-0");
  // The largest double is about 1.8e308, which written out has 309 digits before the point and no
  // fraction.
  EXPECT_EQ(RealTextFixed(std::numeric_limits<double>::max()).size(), 309u);
}

ZelSourceValue Text(std::string_view bytes) { return {ZelStorageClass::kText, 0, 0, bytes}; }
ZelSourceValue Real(double value) { return {ZelStorageClass::kReal, 0, value, {}}; }

TEST(CheckValueTest, FindsWhatMySQLCannotHold) {
  using P = ZelValueProblem;
  using K = ZelTargetKind;
  EXPECT_EQ(CheckValue(Real(1.5), K::kNumber), P::kNone);
  EXPECT_EQ(CheckValue(Real(INFINITY), K::kNumber), P::kNonFiniteReal);
  EXPECT_EQ(CheckValue(Real(-INFINITY), K::kText), P::kNonFiniteReal);
  EXPECT_EQ(CheckValue(Real(NAN), K::kBinary), P::kNonFiniteReal);
  EXPECT_EQ(CheckValue(Text("caf\xc3\xa9"), K::kText), P::kNone);
  // In UTF-8 the byte e9 opens a three-byte sequence, and here nothing follows it.
  EXPECT_EQ(CheckValue(Text("caf\xe9"), K::kText), P::kInvalidUtf8);
  EXPECT_EQ(CheckValue(Text("\xed\xa0\x80"), K::kDateTime), P::kInvalidUtf8);  // a surrogate
  // The length is given explicitly because a view made from the bare literal would end at the zero
  // byte and hold just "a".
  EXPECT_EQ(CheckValue(Text(std::string_view("a\0b", 3)), K::kText), P::kZeroCharacter);
  // Bound for a binary column a text is written as its bytes.
  EXPECT_EQ(CheckValue(Text("caf\xe9"), K::kBinary), P::kNone);
  EXPECT_EQ(CheckValue(Text(std::string_view("a\0b", 3)), K::kBinary), P::kNone);
  // The text checks depend on the storage class as well as the target: the same kinds of bytes in
  // a blob are no problem, even for a text target.
  ZelSourceValue blob{ZelStorageClass::kBlob, 0, 0, std::string_view("\0\xff", 2)};
  EXPECT_EQ(CheckValue(blob, K::kText), P::kNone);
}

TEST(CheckValueTest, DescribesTheProblemWithTableColumnAndRow) {
  EXPECT_EQ(DescribeValueProblem(ZelValueProblem::kNonFiniteReal, "item", "price", 17),
            "Row 17 of the table \"item\" holds in the column \"price\" an infinite or NaN real, "
            "which MySQL cannot hold.");
  EXPECT_EQ(DescribeValueProblem(ZelValueProblem::kInvalidUtf8, "t", "c", 1),
            "Row 1 of the table \"t\" holds in the column \"c\" a text that is not valid UTF-8, "
            "which MySQL cannot hold as text.");
  EXPECT_EQ(DescribeValueProblem(ZelValueProblem::kZeroCharacter, "t", "c", 2),
            "Row 2 of the table \"t\" holds in the column \"c\" a text with a zero character, "
            "which the script cannot carry.");
}

// `text` is a std::string, so an expected value may contain zero bytes, as the blob case does.
struct TagCase {
  ZelSourceValue value;
  ZelTargetKind target;
  bool is_null;
  DataTypes tag;
  std::string text;
};
void PrintTo(const TagCase& c, std::ostream* out) {
  // The enum values index both arrays, so the names must keep the order of the enumerators, and a
  // new enumerator needs a name here.
  static const char* const kStorage[] = {"NULL", "integer", "real", "text", "blob"};
  static const char* const kTarget[] = {"number", "decimal", "text", "binary", "date-time"};
  *out << kStorage[static_cast<int>(c.value.storage)] << " into "
       << kTarget[static_cast<int>(c.target)];
}

class TagValueTest : public testing::TestWithParam<TagCase> {};

TEST_P(TagValueTest, TagsFromStorageClassAndTarget) {
  const TagCase& c = GetParam();
  ZelTaggedValue tagged = TagValue(c.value, c.target);
  EXPECT_EQ(tagged.is_null, c.is_null);
  EXPECT_EQ(tagged.tag, c.tag);
  EXPECT_EQ(tagged.text, c.text);
}

using K = ZelTargetKind;
// Relies on a value-initialized ZelSourceValue being a NULL.
const ZelSourceValue kNull{};
const ZelSourceValue kInt{ZelStorageClass::kInteger, -42, 0, {}};
const ZelSourceValue kTenth = Real(0.1);
const ZelSourceValue kSmall = Real(1e-7);
const ZelSourceValue kText{ZelStorageClass::kText, 0, 0, "12 apples"};
const ZelSourceValue kBlob{ZelStorageClass::kBlob, 0, 0, std::string_view("\0\x01", 2)};

// A NULL takes its tag from the target alone, so for kDateTime it is dtDateTime, while a text
// bound for kDateTime is tagged dtString. 1e-7 separates kNumber from kDecimal: both give
// dtNumber, but the first writes "1e-07" and the second the fixed "0.0000001".
INSTANTIATE_TEST_SUITE_P(
    Values, TagValueTest,
    testing::Values(TagCase{kNull, K::kNumber, true, dtNumber, ""},
                    TagCase{kNull, K::kText, true, dtString, ""},
                    TagCase{kNull, K::kBinary, true, dtBinary, ""},
                    TagCase{kNull, K::kDateTime, true, dtDateTime, ""},
                    TagCase{kInt, K::kNumber, false, dtNumber, "-42"},
                    TagCase{kInt, K::kText, false, dtString, "-42"},
                    TagCase{kTenth, K::kNumber, false, dtNumber, "0.1"},
                    TagCase{kSmall, K::kNumber, false, dtNumber, "1e-07"},
                    TagCase{kSmall, K::kDecimal, false, dtNumber, "0.0000001"},
                    TagCase{kTenth, K::kText, false, dtString, "0.1"},
                    // An integer column that holds a text was mapped to a text type: quoted.
                    TagCase{kText, K::kText, false, dtString, "12 apples"},
                    TagCase{kText, K::kDateTime, false, dtString, "12 apples"},
                    TagCase{kText, K::kBinary, false, dtBinary, "12 apples"},
                    TagCase{kBlob, K::kBinary, false, dtBinary, std::string("\0\x01", 2)}));

}  // namespace
