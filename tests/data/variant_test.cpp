/*
 * Exercises CZelVariant as a byte buffer tagged with an encoding and a data type. Setters fill the
 * buffer, getters parse or convert it on demand, and a converted text is kept until the value
 * changes. Reading is not always free of effects: GetDouble, and a comparison that uses it, may
 * turn a comma in the stored text into a point, so several tests depend on their order of calls.
 * The later tests cover copying, equality with and without the type, and saving to and loading
 * from a serializer.
 */
#include "data/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "data/encoding.h"
#include "model/memory_serializer.h"

namespace {

// A NULL value with a data type.
CZelVariant NullOf(int32_t type) {
  CZelVariant v;
  // The type is set on a value that stays NULL, which lets tests tell the two properties apart.
  v.SetDataType(type);
  return v;
}

using zel::kEncodingAnsi;
using zel::kEncodingAscii;
using zel::kEncodingUtf16;
using zel::kEncodingUtf8;

// Uses the stored length, so zero bytes inside the data are kept. NULL and empty text both come
// out as an empty string, and tests that care about the difference ask IsNull as well.
std::string StoredBytes(const CZelVariant& v) {
  uint32_t length = 0;
  const uint8_t* data = v.GetData(length);
  return data ? std::string(reinterpret_cast<const char*>(data), length) : std::string();
}

TEST(VariantTest, StartsNull) {
  CZelVariant v;
  EXPECT_EQ(v.IsNull(), 1);
  EXPECT_EQ(v.GetDataType(), -1);
  EXPECT_EQ(v.GetEncoding(), kEncodingAnsi);
  EXPECT_EQ(v.GetLength(), 0u);
  EXPECT_EQ(v.GetData(), nullptr);
  // NULL has no narrow text at all, while the wide getter below returns an empty string. Code that
  // builds a std::string from GetString has to rule out NULL first.
  EXPECT_EQ(v.GetString(kEncodingUtf8), nullptr);
  EXPECT_EQ(v.GetWString(), u"");
  EXPECT_EQ(v.GetInt(), 0);
  EXPECT_EQ(v.GetDouble(), 0.0);
}

TEST(VariantTest, StoresNumbersAsAsciiText) {
  CZelVariant v;
  EXPECT_EQ(v.SetInt(-42, 3), 1);
  EXPECT_EQ(StoredBytes(v), "-42");
  EXPECT_EQ(v.GetLength(), 3u);
  EXPECT_EQ(v.GetEncoding(), kEncodingAscii);
  EXPECT_EQ(v.GetDataType(), 3);
  EXPECT_EQ(v.GetWString(), u"-42");
  // The stored text carries terminating zeros.
  EXPECT_EQ(v.GetData()[3], 0);
  // One zero byte ends a narrow text, but a UTF-16 text needs a whole zero unit, so two are
  // stored.
  EXPECT_EQ(v.GetData()[4], 0);

  struct Case {
    CZelVariant value;
    const char* text;
  };
  // Floating-point values get six decimals and no exponent, so 1e20 is written with all its zeros.
  // The lowest 32-bit value is spelled as a subtraction because 2147483648 does not fit a 32-bit
  // long before the minus sign is applied.
  const Case cases[] = {
      {CZelVariant(static_cast<signed char>(-128), 3), "-128"},
      {CZelVariant(static_cast<short>(32767), 3), "32767"},
      {CZelVariant(0, 3), "0"},
      {CZelVariant(-2147483647L - 1, 3), "-2147483648"},
      {CZelVariant(0.1, 3), "0.100000"},
      {CZelVariant(1e20, 3), "100000000000000000000.000000"},
      {CZelVariant(1.5f, 3), "1.500000"},
      {CZelVariant(-2.5, 3), "-2.500000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredBytes(c.value), c.text);
    EXPECT_EQ(c.value.GetEncoding(), kEncodingAscii);
  }
  // The longest integer text: 19 digits and a sign.
  v.SetInt64(std::numeric_limits<int64_t>::min(), 3);
  EXPECT_EQ(StoredBytes(v), "-9223372036854775808");
}

// Lengths are in bytes, not characters: the same four letters take 5 bytes in UTF-8 and 8 in
// UTF-16.
TEST(VariantTest, StoresTextsWithTheirTags) {
  CZelVariant v("caf\xc3\xa9", kEncodingUtf8, 2);
  EXPECT_EQ(v.GetLength(), 5u);
  EXPECT_EQ(v.GetEncoding(), kEncodingUtf8);
  EXPECT_EQ(v.GetWString(), u"caf\u00e9");

  CZelVariant w(u"caf\u00e9", 2);
  EXPECT_EQ(w.GetLength(), 8u);
  EXPECT_EQ(w.GetEncoding(), kEncodingUtf16);
  EXPECT_STREQ(w.GetString(kEncodingUtf8), "caf\xc3\xa9");

  // A wide text ends at its first zero unit.
  w.SetWString(ZelString(u"ab\0cd", 5), 2);
  EXPECT_EQ(w.GetLength(), 4u);

  const uint8_t bytes[] = {0x00, 0x1F, 0xFF};
  // Binary data goes by the given length, so the leading zero byte does not end it as it would end
  // a text.
  CZelVariant b(bytes, 3, 1);
  EXPECT_EQ(b.GetLength(), 3u);
  EXPECT_EQ(b.GetEncoding(), kEncodingAscii);
  EXPECT_EQ(std::memcmp(b.GetData(), bytes, 3), 0);
  // The null pointer decides, not the length of 5: the value becomes NULL with length 0, and the
  // call still reports success.
  EXPECT_EQ(b.SetBinary(nullptr, 5, 1), 1);
  EXPECT_EQ(b.IsNull(), 1);
  EXPECT_EQ(b.GetLength(), 0u);

  CZelVariant empty("", kEncodingUtf8, 2);
  EXPECT_EQ(empty.IsNull(), 0);
  EXPECT_EQ(empty.GetLength(), 0u);
}

TEST(VariantTest, FormatsDates) {
  CZelVariant v;
  // Day 0 is 1899-12-30, which makes 2024-01-31 day 45322. The time is a fraction of a day: 49500
  // of 86400 seconds, about 0.573.
  double date = 45322.0 + (13 * 3600 + 45 * 60) / 86400.0;
  v.SetDateTime(ZelDateTime{date, ZelDateTime::kValid}, 5);
  EXPECT_EQ(StoredBytes(v), "2024-01-31 13:45:00");
  EXPECT_EQ(v.GetEncoding(), kEncodingAscii);
  // For negative dates the fraction still counts forward within the day: -1 is 1899-12-29, and
  // 0.25 adds six hours to it instead of taking them away.
  v.SetDateTime(ZelDateTime{-1.25, ZelDateTime::kValid}, 5);
  EXPECT_EQ(StoredBytes(v), "1899-12-29 06:00:00");

  // A null date is stored as an empty text, not as a NULL value.
  v.SetDateTime(ZelDateTime{0, ZelDateTime::kNull}, 5);
  EXPECT_EQ(v.IsNull(), 0);
  EXPECT_EQ(v.GetLength(), 0u);

  v.SetDateTime(ZelDateTime{0, ZelDateTime::kInvalid}, 5);
  EXPECT_EQ(StoredBytes(v), "Invalid DateTime");
  // The status says valid, but a billion days lie far beyond year 9999, so the text is the same as
  // for an invalid date.
  v.SetDateTime(ZelDateTime{1e9, ZelDateTime::kValid}, 5);
  EXPECT_EQ(StoredBytes(v), "Invalid DateTime");
}

TEST(VariantTest, ReadsDates) {
  EXPECT_EQ(CZelVariant().GetDateTime().status, ZelDateTime::kNull);

  ZelDateTime d = CZelVariant(u"2024-01-31 13:45:00", 5).GetDateTime();
  EXPECT_EQ(d.status, ZelDateTime::kValid);
  // The fraction for 13:45 has no exact binary form, so a tolerance of under a tenth of a
  // millisecond is allowed. Quarter and half days below are exact.
  EXPECT_NEAR(d.date, 45322.0 + (13 * 3600 + 45 * 60) / 86400.0, 1e-9);

  // Read with the month first; 31 could not be a month.
  d = CZelVariant("1/31/2024", kEncodingUtf8, 5).GetDateTime();
  EXPECT_EQ(d.status, ZelDateTime::kValid);
  EXPECT_DOUBLE_EQ(d.date, 45322.0);

  // A time alone belongs to day 0, so six of 24 hours give 0.25.
  d = CZelVariant(u"06:00", 5).GetDateTime();
  EXPECT_EQ(d.status, ZelDateTime::kValid);
  EXPECT_DOUBLE_EQ(d.date, 0.25);

  EXPECT_EQ(CZelVariant(u"31 February 2024", 5).GetDateTime().status, ZelDateTime::kInvalid);
  // An empty text is invalid, while the NULL value above reads as null.
  EXPECT_EQ(CZelVariant(u"", 5).GetDateTime().status, ZelDateTime::kInvalid);

  // Formatting and reading back agree.
  CZelVariant v;
  // The first day of year 100, at noon. The half day again adds to the date, so it stays 1
  // January.
  v.SetDateTime(ZelDateTime{-657434.5, ZelDateTime::kValid}, 5);
  EXPECT_EQ(StoredBytes(v), "0100-01-01 12:00:00");
  d = v.GetDateTime();
  EXPECT_EQ(d.status, ZelDateTime::kValid);
  EXPECT_DOUBLE_EQ(d.date, -657434.5);
}

TEST(VariantTest, ReadsLeadingIntegers) {
  struct Case {
    CZelVariant value;
    int64_t as_int64;
    int as_int;
    short as_short;
    signed char as_char;
  };
  // Parsing skips blanks, takes a sign and digits, and stops at the first other character; without
  // digits the result is 0. Values out of range are clamped for int64 and int, but short and char
  // keep just the low bits of the clamped int. So 300 gives 44 as a char, and 70000 gives 4464 as
  // a short. 99999999999 clamps to 0x7FFFFFFF, whose low bits read as -1.
  const Case cases[] = {
      {CZelVariant("  -42abc", kEncodingUtf8, 3), -42, -42, -42, -42},
      {CZelVariant(u"\t+17.9", 3), 17, 17, 17, 17},
      {CZelVariant("abc", kEncodingAscii, 3), 0, 0, 0, 0},
      {CZelVariant("300", kEncodingAscii, 3), 300, 300, 300, 44},
      {CZelVariant(u"70000", 3), 70000, 70000, 4464, 112},
      {CZelVariant("99999999999", kEncodingAscii, 3), 99999999999, 2147483647, -1, -1},
      {CZelVariant("-99999999999999999999", kEncodingAscii, 3), std::numeric_limits<int64_t>::min(),
       std::numeric_limits<int>::min(), 0, 0},
      {CZelVariant(), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The NULL row is sorted out first, because GetString returns a null pointer for it and
    // std::string must not be built from one.
    SCOPED_TRACE(c.value.GetWString() == u"" ? "NULL" : std::string(c.value.GetString(1)));
    EXPECT_EQ(c.value.GetInt64(), c.as_int64);
    EXPECT_EQ(c.value.GetInt(), c.as_int);
    // GetLong shares the int column: it is clamped to 32 bits even where long is wider.
    EXPECT_EQ(c.value.GetLong(), c.as_int);
    EXPECT_EQ(c.value.GetShort(), c.as_short);
    EXPECT_EQ(c.value.GetChar(), c.as_char);
  }
}

TEST(VariantTest, ReadsFloatingPointNumbers) {
  EXPECT_DOUBLE_EQ(CZelVariant("  2.5e3xyz", kEncodingAscii, 3).GetDouble(), 2500.0);
  EXPECT_DOUBLE_EQ(CZelVariant(u"-0.125", 3).GetDouble(), -0.125);
  EXPECT_DOUBLE_EQ(CZelVariant("abc", kEncodingAscii, 3).GetDouble(), 0.0);
  EXPECT_FLOAT_EQ(CZelVariant("1.5", kEncodingAscii, 3).GetFloat(), 1.5f);
  EXPECT_TRUE(std::isnan(CZelVariant("nan", kEncodingAscii, 3).GetDouble()));

  // GetFloat leaves commas alone; GetDouble makes them points in the stored text.
  CZelVariant v("1,5", kEncodingUtf8, 3);
  // Has to run before GetDouble. Here parsing stops at the comma and gives 1; once the comma is
  // replaced, the same call would give 1.5.
  EXPECT_FLOAT_EQ(v.GetFloat(), 1.0f);
  EXPECT_EQ(StoredBytes(v), "1,5");
  EXPECT_DOUBLE_EQ(v.GetDouble(), 1.5);
  EXPECT_EQ(StoredBytes(v), "1.5");

  CZelVariant w(u"2,25", 3);
  EXPECT_DOUBLE_EQ(w.GetDouble(), 2.25);
  EXPECT_EQ(w.GetWString(), u"2.25");
}

TEST(VariantTest, GetDoubleDropsTheConvertedText) {
  CZelVariant v("1,5", kEncodingUtf8, 3);
  // Both texts are requested before GetDouble on purpose. If the rewrite left a converted text in
  // place, the getters at the end would still return the comma.
  EXPECT_EQ(v.GetWString(), u"1,5");  // now cached
  EXPECT_STREQ(v.GetString(kEncodingAnsi), "1,5");
  EXPECT_DOUBLE_EQ(v.GetDouble(), 1.5);
  EXPECT_EQ(v.GetWString(), u"1.5");
  EXPECT_STREQ(v.GetString(kEncodingAnsi), "1.5");
}

TEST(VariantTest, KeepsTheConvertedTextUntilTheNextChange) {
  CZelVariant v(u"abc", 2);
  const char* first = v.GetString(kEncodingUtf8);
  // Equal pointers show that the second call reused the converted text instead of building it
  // again.
  EXPECT_EQ(v.GetString(kEncodingUtf8), first);
  // Asking for the encoding the value already has returns the stored buffer itself, without a
  // conversion.
  EXPECT_EQ(v.GetString(kEncodingUtf16), reinterpret_cast<const char*>(v.GetData()));
  // From here on the earlier pointer must not be used, since the change drops the text it points
  // to.
  v.SetWString(u"xyz", 2);
  EXPECT_STREQ(v.GetString(kEncodingUtf8), "xyz");
}

TEST(VariantTest, CopiesAndAssigns) {
  const uint8_t extra[] = {1, 2, 3};
  CZelVariant a("caf\xc3\xa9", kEncodingUtf8, 2);
  a.SetExtraData(extra, 3);
  // Leaves a converted text in the source, so copying is tested on a value that has one.
  a.GetWString();

  CZelVariant copy(a);
  EXPECT_EQ(StoredBytes(copy), StoredBytes(a));
  EXPECT_EQ(copy.GetEncoding(), kEncodingUtf8);
  EXPECT_EQ(copy.GetDataType(), 2);
  uint32_t length = 0;
  const uint8_t* copied_extra = copy.GetExtraData(length);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(std::memcmp(copied_extra, extra, 3), 0);
  // The copy owns its extra data in separate memory; with a shared pointer, changing or destroying
  // one value would affect the other.
  EXPECT_NE(copied_extra, a.GetExtraData(length));
  EXPECT_TRUE(copy == a);

  // Starts as a number so that bytes, encoding and type all have to be replaced.
  CZelVariant b(7, 3);
  b = a;
  EXPECT_EQ(StoredBytes(b), StoredBytes(a));
  EXPECT_EQ(b.GetEncoding(), kEncodingUtf8);
  EXPECT_EQ(b.GetDataType(), 2);
  EXPECT_EQ(b.GetWString(), u"caf\u00e9");
  b.GetExtraData(length);
  EXPECT_EQ(length, 3u);

  // Goes through a reference because compilers may warn about a plain self-assignment. The
  // operator must not release its data before copying from it.
  CZelVariant& self = b;
  b = self;
  EXPECT_EQ(b.GetWString(), u"caf\u00e9");

  CZelVariant null_value;
  // Assigning NULL also resets the type to -1 and removes the extra data left from before.
  b = null_value;
  EXPECT_EQ(b.IsNull(), 1);
  EXPECT_EQ(b.GetDataType(), -1);
  EXPECT_EQ(b.GetExtraData(length), nullptr);

  CZelVariant moved(std::move(copy));
  EXPECT_EQ(moved.GetWString(), u"caf\u00e9");
}

// Type 3 compares as floating-point numbers, so 1.0 equals 1,00 although the bytes differ. To get
// there the comma in b is replaced, which changes b even though it was just compared.
TEST(VariantTest, ComparesNumbersByValue) {
  CZelVariant a("1.0", kEncodingAscii, 3);
  CZelVariant b("1,00", kEncodingUtf8, 3);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(StoredBytes(b), "1.00");
  EXPECT_FALSE(a != b);

  CZelVariant c("1.0", kEncodingAscii, 2);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(a.IsEqualValue(c), 1);  // no type check; compared by a's type

  EXPECT_FALSE(CZelVariant(1.5, 3) == CZelVariant(u"1.25", 3));
  EXPECT_TRUE(CZelVariant(2, 3) == CZelVariant(u"2.000000", 3));
  // Texts that are both empty or begin with an exponent mark compare as texts.
  EXPECT_TRUE(CZelVariant("", kEncodingAscii, 3) == CZelVariant(u"", 3));
  EXPECT_FALSE(CZelVariant("E1", kEncodingAscii, 3) == CZelVariant(u"e1", 3));
  EXPECT_TRUE(CZelVariant("e1", kEncodingAscii, 3) == CZelVariant(u"e1", 3));
  // Not a number equals nothing.
  EXPECT_FALSE(CZelVariant("nan", kEncodingAscii, 3) == CZelVariant("nan", kEncodingAscii, 3));
}

// Two NULLs are equal even with types 2 and 5. NULL against an empty text is unequal from both
// sides, so neither operand may treat missing data as length 0.
TEST(VariantTest, ComparesNulls) {
  EXPECT_TRUE(NullOf(2) == NullOf(5));
  EXPECT_TRUE(CZelVariant() == CZelVariant());
  EXPECT_FALSE(CZelVariant() == CZelVariant(u"", -1));
  EXPECT_FALSE(CZelVariant(u"", -1) == CZelVariant());
}

// Pairs are compared in both orders, because the result must not depend on which side has to be
// converted.
TEST(VariantTest, ComparesTextsAcrossEncodings) {
  CZelVariant utf8("caf\xc3\xa9", kEncodingUtf8, 2);
  CZelVariant wide(u"caf\u00e9", 2);
  CZelVariant latin("caf\xe9", 0, 2);
  EXPECT_TRUE(utf8 == wide);
  EXPECT_TRUE(wide == utf8);
  EXPECT_TRUE(latin == wide);
  EXPECT_TRUE(wide == latin);
  EXPECT_FALSE(utf8 == CZelVariant(u"cafe", 2));
  // One text is a prefix of the other, so a comparison that stopped at the shorter length would
  // wrongly find them equal.
  EXPECT_FALSE(utf8 == CZelVariant(u"caf\u00e9s", 2));
  // Dates and booleans compare as texts too.
  EXPECT_TRUE(CZelVariant("2024-01-31", kEncodingAscii, 5) == CZelVariant(u"2024-01-31", 5));
  // Other types compare the stored bytes as they are.
  EXPECT_FALSE(CZelVariant("ab", kEncodingUtf8, 1) == CZelVariant(u"ab", 1));
  // For type 1 the encoding tag plays no part. The pair above differs because UTF-16 stores the
  // same two letters in four bytes.
  EXPECT_TRUE(CZelVariant("ab", kEncodingUtf8, 1) == CZelVariant("ab", kEncodingAscii, 1));
}

TEST(VariantTest, ComparesExtraData) {
  const uint8_t x[] = {1, 2};
  const uint8_t y[] = {1, 3};
  CZelVariant a(u"v", 2), b(u"v", 2);
  a.SetExtraData(x, 2);
  // The operator requires extra data on both sides or on neither, while IsEqualValue compares it
  // just when both have some.
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.IsEqualValue(b), 1);  // one side has none
  b.SetExtraData(y, 2);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.IsEqualValue(b), 0);
  b.SetExtraData(x, 2);
  EXPECT_TRUE(a == b);
  // Same first byte but a shorter length, so the length has to be part of the comparison.
  b.SetExtraData(x, 1);
  EXPECT_EQ(a.IsEqualValue(b), 0);
}

std::string Save(const CZelVariant& v) {
  CZelMemorySerializer s;
  s.OpenSection(u"Value", 1);
  v.Serialize(s);
  s.CloseSection();
  return s.Dump();
}

// Starts from an old text of type 3, so a field that loading fails to set shows up in the result.
CZelVariant Load(CZelMemorySerializer& s) {
  CZelVariant v(u"old", 3);
  s.OpenSection(u"Value", 0);
  v.UnSerialize(s);
  s.CloseSection();
  return v;
}

TEST(VariantTest, SavesAndLoadsRoundTrip) {
  const CZelVariant values[] = {
      CZelVariant("caf\xc3\xa9 \xf0\x9f\x98\x80", kEncodingUtf8, 2),
      CZelVariant(-42, 3),
      CZelVariant(u"", 5),
      CZelVariant(u"line\nbreak", 2),
  };
  for (const CZelVariant& original : values) {
    CZelMemorySerializer first;
    first.OpenSection(u"Value", 1);
    original.Serialize(first);
    first.CloseSection();

    CZelVariant loaded = Load(first);
    // Loading produces UTF-16 whatever was saved, so the stored bytes may differ from the
    // original: -42 goes from three bytes to six. The tests therefore compare converted texts.
    EXPECT_EQ(loaded.GetEncoding(), kEncodingUtf16);
    EXPECT_EQ(loaded.GetDataType(), original.GetDataType());
    EXPECT_EQ(loaded.GetWString(), original.GetWString());
    // Saving again and comparing the dumps also covers the NULL flag, which the empty text of type
    // 5 would not reveal through GetWString.
    EXPECT_EQ(Save(loaded), first.Dump());
  }
}

TEST(VariantTest, SavesNullWithoutValue) {
  CZelVariant null_string = NullOf(2);
  // A NULL writes its type but no Value entry, and the type survives loading.
  EXPECT_EQ(Save(null_string),
            "[Value]\n"
            "  IsNULL=1\n"
            "  Type=2\n");
  CZelMemorySerializer s;
  s.OpenSection(u"Value", 1);
  null_string.Serialize(s);
  s.CloseSection();
  CZelVariant loaded = Load(s);
  EXPECT_EQ(loaded.IsNull(), 1);
  EXPECT_EQ(loaded.GetDataType(), 2);

  // The exact dump fixes entry names and their order, which stored data relies on to be read back.
  EXPECT_EQ(Save(CZelVariant(u"x", 2)),
            "[Value]\n"
            "  IsNULL=0\n"
            "  Type=2\n"
            "  Value=\"x\"\n");
}

TEST(VariantTest, LoadsTypeZeroAsNullAndAnEmptySectionAsEmptyText) {
  CZelMemorySerializer s;
  s.OpenSection(u"Value", 1);
  s.WriteInt(u"IsNULL", 0);
  // Type 0 overrides the other entries: the flag says not NULL and a text is present, yet the
  // value loads as NULL with type -1.
  s.WriteInt(u"Type", 0);
  s.WriteString(u"Value", u"ignored", 0);
  s.CloseSection();
  CZelVariant typed_zero = Load(s);
  EXPECT_EQ(typed_zero.IsNull(), 1);
  EXPECT_EQ(typed_zero.GetDataType(), -1);

  CZelMemorySerializer empty;
  // With no entries to read, the defaults apply: not NULL, empty text, type -1. The old text and
  // type from Load are gone as well.
  CZelVariant from_empty = Load(empty);
  EXPECT_EQ(from_empty.IsNull(), 0);
  EXPECT_EQ(from_empty.GetWString(), u"");
  EXPECT_EQ(from_empty.GetDataType(), -1);
}

}  // namespace
