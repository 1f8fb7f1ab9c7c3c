/*
 * Pins the edge cases of the text helpers: template filling, case folding, trimming, replacing,
 * UTF-8 conversion and integer reading. The functions are called directly with literals and share
 * no state, so the tests are independent of each other.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(FormatTest, FillsTemplatesInOrder) {
  EXPECT_EQ(Format(u"// Table `%s`.", {u"t"}), u"// Table `t`.");
  EXPECT_EQ(Format(u"%s=%d%%", {u"a", 42}), u"a=42%");
  EXPECT_EQ(Format(u"(%d,%d)", {10, -2}), u"(10,-2)");
  // A placeholder without an argument becomes empty text.
  EXPECT_EQ(Format(u"%s and %s", {u"one"}), u"one and ");
  EXPECT_EQ(Format(u"100%x %", {}), u"100%x %");
  // A value that itself holds a placeholder is not filled again.
  EXPECT_EQ(Format(u"[%s]", {u"%s%d"}), u"[%s%d]");
}

TEST(CaseTest, FoldsAsciiAndLatin1) {
  // The division sign sits among the letters but has no case, and the capital of U+00FF lies
  // outside Latin-1, so both stay.
  EXPECT_EQ(ToUpper(u"abc\u00e9\u00f7\u00ff"), u"ABC\u00c9\u00f7\u00ff");
  EXPECT_EQ(ToLower(u"ABC\u00c9\u00d7"), u"abc\u00e9\u00d7");
  EXPECT_TRUE(EqualsNoCase(u"Stra\u00dfe", u"STRA\u00dfE"));
  EXPECT_FALSE(EqualsNoCase(u"ab", u"abc"));
  EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_EQ(FindNoCase(u"int unsigned", u"UNSIGNED"), 4u);
}

TEST(TrimTest, RemovesWhiteSpaceAtTheEnds) {
  EXPECT_EQ(Trim(u" \t a b \r\n"), u"a b");
  EXPECT_EQ(TrimRight(u"x  "), u"x");
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
}

TEST(ReplaceTest, ReplacesLeftToRight) {
  EXPECT_EQ(ReplaceAll(u"a\\'b", u"\\", u"\\\\"), u"a\\\\'b");
  // The search resumes behind the replaced part: the first two letters become b and the third is
  // left over.
  EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"b"), u"ba");
  EXPECT_TRUE(ContainsAnyOf(u"a|b", u"|'"));
  EXPECT_FALSE(ContainsAnyOf(u"ab", u""));
}

TEST(Utf8Test, CarriesCharactersOutsideTheBmpWhole) {
  ZelString text = u"a\u00e9\u20ac\U0001F600";
  std::string bytes = ToUtf8(text);
  // One, two, three and four bytes; the last character is a surrogate pair in UTF-16 and must be
  // joined before encoding.
  EXPECT_EQ(bytes, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  EXPECT_EQ(FromUtf8(bytes), text);
  EXPECT_EQ(ToUtf8(u"\u0080\u0800"), "\xc2\x80\xe0\xa0\x80");
}

TEST(Utf8Test, ReplacesMalformedInput) {
  EXPECT_EQ(ToUtf8(ZelString(1, char16_t(0xD800))), "\xef\xbf\xbd");
  // The literal is split because the hex escape would otherwise swallow the b as another digit.
  EXPECT_EQ(FromUtf8("a\xff"
                     "b"),
            u"a\uFFFDb");
  EXPECT_EQ(FromUtf8("\xc3"), u"\uFFFD");
  // An overlong form and an encoded surrogate are malformed.
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));
  EXPECT_TRUE(IsValidUtf8("\xf0\x9f\x98\x80"));
}

TEST(NumberTest, ReadsLeadingIntegers) {
  EXPECT_EQ(LeadingInteger(u"  -42abc"), -42);
  EXPECT_EQ(LeadingInteger(u"+7"), 7);
  EXPECT_EQ(LeadingInteger(u"x1"), 0);
  // Overflow stops at the limit instead of wrapping.
  EXPECT_EQ(LeadingInteger(u"99999999999999999999"), INT64_MAX);
  // The magnitude is one more than INT64_MAX, so reading it as a positive number first would
  // overflow.
  EXPECT_EQ(LeadingInteger(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ToText(-12), u"-12");
}

}  // namespace
}  // namespace zel
