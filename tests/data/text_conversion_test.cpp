/*
 * Feeds byte strings to ConvertText and compares the result byte for byte, with source and target
 * encoding given for each case. UTF-16 text travels as the raw bytes of its units, so one helper
 * and one fixture serve every pair of encodings. Well-formed and malformed input are two suites
 * over that fixture. The closing tests cover input without data and the same conversions made
 * through CZelVariant.
 */
#include "data/text_conversion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_names.h"
#include "data/variant.h"

namespace zel {
namespace {

// Wide text as the bytes that a variant stores for it.
std::string WideBytes(std::u16string_view text) {
  // Two bytes per unit in the machine's own byte order, so u"ab" gives four bytes. ASCII
  // characters leave a zero byte in each unit, which is why the length is passed explicitly.
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string Convert(const std::string& bytes, uint32_t from, uint32_t to) {
  ByteBuffer out;
  EXPECT_TRUE(ConvertText(reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()), from, to, out));
  // A buffer without data gets a marker of its own, so it cannot pass for an empty text. The case
  // with empty input expects "" and would fail on the marker.
  if (out.IsNone()) return "<none>";
  return std::string(reinterpret_cast<const char*>(out.Bytes()), out.Length());
}

// Both byte fields are strings with a length, not C strings. A case with a zero inside has to give
// its length, or the literal would end at that zero before the conversion sees it.
struct ConversionCase {
  const char* what;
  std::string from_bytes;
  uint32_t from;
  uint32_t to;
  std::string expected;
};

std::ostream& operator<<(std::ostream& os, const ConversionCase& c) { return os << c.what; }

// Shared by both suites below, which can reuse a case text because the suite prefix is part of the
// full test name.
std::string NameOf(const testing::TestParamInfo<ConversionCase>& info) {
  return test::CaseName(info.param.what);
}

class ConvertsText : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertsText, AsExpected) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(Convert(c.from_bytes, c.from, c.to), c.expected) << c.what;
}

// The first case sits on the size limits: U+0080 is the first character of two UTF-8 bytes, U+0800
// the first of three. A surrogate pair counts as one character, so it becomes one question mark in
// a single-byte set, not two. Swe7 keeps Ä at the byte of [, hence [ itself has no place there and
// turns into a question mark. For Armscii-8 the closing parenthesis yields 0xA4 and not its ASCII
// byte, which fixes the order in which the reverse table is filled.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertsText,
    testing::Values(
        ConversionCase{"utf16 to utf8, two and three bytes", WideBytes(u"a\u0080\u0800\uffff"),
                       kEncodingUtf16, kEncodingUtf8, "a\xc2\x80\xe0\xa0\x80\xef\xbf\xbf"},
        ConversionCase{"utf16 pair to one four-byte sequence", WideBytes(u"\U0001F600!"),
                       kEncodingUtf16, kEncodingUtf8, "\xf0\x9f\x98\x80!"},
        ConversionCase{"lone surrogate to U+FFFD",
                       WideBytes(u"a\xd800"
                                 u"b"),
                       kEncodingUtf16, kEncodingUtf8,
                       "a\xef\xbf\xbd"
                       "b"},
        ConversionCase{"utf8 four bytes to a surrogate pair", "\xf0\x9f\x98\x80", kEncodingUtf8,
                       kEncodingUtf16, WideBytes(u"\U0001F600")},
        ConversionCase{"utf8 to utf16", "caf\xc3\xa9 \xe2\x82\xac", kEncodingUtf8, kEncodingUtf16,
                       WideBytes(u"caf\u00e9 \u20ac")},
        ConversionCase{"utf16 pair to one question mark", WideBytes(u"x\U0001F600y"),
                       kEncodingUtf16, kEncodingLatin2, "x?y"},
        ConversionCase{"utf8 four bytes to one question mark", "x\xf0\x9f\x98\x80y", kEncodingUtf8,
                       kEncodingCp1251, "x?y"},
        ConversionCase{"latin1 to utf16", "\xe9", 0, kEncodingUtf16, WideBytes(u"\u00e9")},
        ConversionCase{"euro into latin1", WideBytes(u"\u20ac"), kEncodingUtf16, 0, "?"},
        ConversionCase{"euro into the ANSI code page", WideBytes(u"\u20ac"), kEncodingUtf16,
                       kEncodingAnsi, "\x80"},
        ConversionCase{"ANSI code page to utf16", "\x80\x9f\x81", kEncodingAnsi, kEncodingUtf16,
                       WideBytes(u"\u20ac\u0178\u0081")},
        ConversionCase{"ANSI code page to utf8 with the same table", "\x80", kEncodingAnsi,
                       kEncodingUtf8, "\xe2\x82\xac"},
        ConversionCase{"ascii above 126 has no character", "a\x7f\x80\xff", kEncodingAscii,
                       kEncodingUtf16, WideBytes(u"a???")},
        ConversionCase{"swe7 upper half", "[\xc4", kEncodingSwe7, kEncodingUtf8, "\xc3\x84?"},
        ConversionCase{"into swe7", "\xc3\x84[", kEncodingUtf8, kEncodingSwe7, "[?"},
        ConversionCase{"cp1251 to koi8r", "\xc0\xff", kEncodingCp1251, kEncodingKoi8r, "\xe1\xd1"},
        ConversionCase{"greek to utf8", "\xe1", kEncodingGreek, kEncodingUtf8, "\xce\xb1"},
        ConversionCase{"tis620 to utf16", "\xa1\x80", kEncodingTis620, kEncodingUtf16,
                       WideBytes(u"\u0e01\u20ac")},
        ConversionCase{"utf8 into keybcs2", "\xc4\x8c", kEncodingUtf8, kEncodingKeybcs2, "\x80"},
        ConversionCase{"a later byte wins in the reverse table", ")", kEncodingUtf8,
                       kEncodingArmscii8, "\xa4"},
        ConversionCase{"text ends at its first zero", std::string("ab\0cd", 5), kEncodingUtf8,
                       kEncodingUtf16, WideBytes(u"ab")},
        ConversionCase{"empty text", "", kEncodingUtf8, kEncodingUtf16, ""}),
    NameOf);

// Malformed UTF-8: a byte that cannot start or continue a character is skipped alone and
// never takes the character after it.
INSTANTIATE_TEST_SUITE_P(
    MalformedUtf8, ConvertsText,
    testing::Values(ConversionCase{"lead byte before an ASCII letter",
                                   "a\xc3"
                                   "b",
                                   kEncodingUtf8, kEncodingUtf16, WideBytes(u"ab")},
                    ConversionCase{"three-byte lead with one good continuation",
                                   "\xe2\x82"
                                   "A",
                                   kEncodingUtf8, kEncodingUtf16, WideBytes(u"A")},
                    ConversionCase{"lead byte before another character", "\xe2\xc3\xa9",
                                   kEncodingUtf8, kEncodingUtf16, WideBytes(u"\u00e9")},
                    ConversionCase{"stray continuation bytes", "\x80x\xbf", kEncodingUtf8,
                                   kEncodingUtf16, WideBytes(u"x")},
                    ConversionCase{"bytes that never occur",
                                   "\xff\xfe"
                                   "z\xf8",
                                   kEncodingUtf8, kEncodingUtf16, WideBytes(u"z")},
                    ConversionCase{"lead byte at the end", "ok\xf0\x9f\x98", kEncodingUtf8,
                                   kEncodingUtf16, WideBytes(u"ok")},
                    ConversionCase{"overlong form", "\xc0\xaf/", kEncodingUtf8, kEncodingUtf16,
                                   WideBytes(u"/")},
                    ConversionCase{"overlong zero",
                                   "a\xe0\x80\x80"
                                   "b",
                                   kEncodingUtf8, kEncodingUtf16, WideBytes(u"ab")},
                    ConversionCase{"encoded surrogate", "\xed\xa0\x80q", kEncodingUtf8,
                                   kEncodingUtf16, WideBytes(u"q")},
                    ConversionCase{"above U+10FFFF", "\xf4\x90\x80\x80r", kEncodingUtf8,
                                   kEncodingUtf16, WideBytes(u"r")},
                    ConversionCase{"malformed into a single-byte set", "\xc3(\xc3\xa9",
                                   kEncodingUtf8, 0, "(\xe9"}),
    NameOf);

TEST(ConvertTextTest, LeavesNoneForNoData) {
  ByteBuffer out;
  // The buffer starts with three bytes so that the check below proves they were discarded, not
  // just that a new buffer has none.
  out.Allocate(3);
  // No data counts as success, so callers have to ask the buffer, not the return value, whether
  // there is a text.
  EXPECT_TRUE(ConvertText(nullptr, 0, kEncodingUtf8, kEncodingUtf16, out));
  EXPECT_TRUE(out.IsNone());
}

// The text avoids characters such as brackets, which swe7 uses for letters and which would not
// come back unchanged.
TEST(ConvertTextTest, VariantConvertsBetweenAllPairs) {
  // Every single-byte set holds "A1" as itself (swe7 too); a round trip through UTF-16 and
  // UTF-8 keeps the text.
  for (uint32_t encoding = 2; encoding <= 26; ++encoding) {
    // This variant stores the bytes in the tested set and converts out of it, once to UTF-16 and
    // once to UTF-8.
    CZelVariant v("A1 z", encoding, 2);
    EXPECT_EQ(v.GetWString(), u"A1 z") << encoding;
    EXPECT_STREQ(v.GetString(kEncodingUtf8), "A1 z") << encoding;
    // The opposite direction needs a second variant that starts from UTF-16, as the first one
    // never converts into the tested set.
    CZelVariant w(u"A1 z", 2);
    EXPECT_STREQ(w.GetString(encoding), "A1 z") << encoding;
  }
}

}  // namespace
}  // namespace zel
