/*
 * Checks the functions that place names and values into generated PHP source, each through a table
 * or a few direct calls. Text can pass through several layers (a PHP string, an SQL identifier, a
 * PHP comment), and the tests pin which characters each layer changes and which it leaves alone.
 * They are pure input-to-output checks with no shared state, so they can run in any order.
 */
#include "script/script_quoting.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
  const char16_t* input;
  const char16_t* expected;
};

// Backslashes have to go first: with apostrophes first, it's would become it\'s and then it\\'s,
// where the apostrophe ends the PHP string. Double quotes, $ and ?> stay as they are, since they
// mean nothing inside single quotes.
TEST(PhpStringTest, DoublesBackslashesThenEscapesApostrophes) {
  const TextCase cases[] = {
      {u"", u""},
      {u"plain text", u"plain text"},
      {u"it's", u"it\\'s"},
      {u"C:\\dir", u"C:\\\\dir"},
      // The SQL form of an apostrophe in a value: backslash, apostrophe.
      {u"'a\\'b'", u"\\'a\\\\\\'b\\'"},
      {u"\\\\", u"\\\\\\\\"},
      {u"\"double\" ?> $var", u"\"double\" ?> $var"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zel::PhpString(c.input), c.expected) << zel::ToUtf8(c.input);
}

struct NameCase {
  const char16_t* name;
  const char16_t* backquoted;  // flag 1, and BackquoteIdentifier
  // Equals the backquoted form when the name can't stand unquoted.
  const char16_t* bare_form;   // flag 0
};

// An inner backquote is doubled, so a`b gives `a``b`. In the bare form a complete exponent number
// at the start is enough to keep the quotes (2e3x), while a hex or binary number must fill the
// whole name: 0x10 is quoted, 0x1g is not.
TEST(QuoteIdentifierTest, BothFormsOverNamesThatNeedQuotingOrNot) {
  const NameCase cases[] = {
      {u"customer", u"`customer`", u"customer"},
      {u"Order_2$", u"`Order_2$`", u"Order_2$"},
      {u"2nd", u"`2nd`", u"2nd"},
      {u"order items", u"`order items`", u"`order items`"},
      {u"a`b", u"`a``b`", u"`a``b`"},
      {u"``", u"``````", u"``````"},
      {u"o'neil", u"`o'neil`", u"`o'neil`"},
      {u"x\"y", u"`x\"y`", u"`x\"y`"},
      {u"t; DROP DATABASE shop", u"`t; DROP DATABASE shop`", u"`t; DROP DATABASE shop`"},
      {u"t -- c", u"`t -- c`", u"`t -- c`"},
      {u"t#c", u"`t#c`", u"`t#c`"},
      {u"t/*c*/", u"`t/*c*/`", u"`t/*c*/`"},
      {u"12345", u"`12345`", u"`12345`"},
      // Names that MySQL reads as numbers, or that begin with one, keep their backquotes.
      {u"1e5", u"`1e5`", u"`1e5`"},
      {u"2E3", u"`2E3`", u"`2E3`"},
      {u"2e3x", u"`2e3x`", u"`2e3x`"},
      {u"0x10", u"`0x10`", u"`0x10`"},
      {u"0XfF", u"`0XfF`", u"`0XfF`"},
      {u"0b1", u"`0b1`", u"`0b1`"},
      {u"1e", u"`1e`", u"1e"},
      {u"1ex", u"`1ex`", u"1ex"},
      {u"0x1g", u"`0x1g`", u"0x1g"},
      {u"0b12", u"`0b12`", u"0b12"},
      {u"0x", u"`0x`", u"0x"},
      {u"10x1", u"`10x1`", u"10x1"},
      {u"e5", u"`e5`", u"e5"},
      {u"", u"``", u"``"},
      {u"stra\u00dfe", u"`stra\u00dfe`", u"`stra\u00dfe`"},
      {u"a.b", u"`a.b`", u"`a.b`"},
      // Reserved words, in any case, are backquoted in the bare form too.
      {u"order", u"`order`", u"`order`"},
      {u"Key", u"`Key`", u"`Key`"},
      {u"GROUP", u"`GROUP`", u"`GROUP`"},
      {u"orders", u"`orders`", u"orders"},
  };
  for (const auto& c : cases) {
    // Names the failing row, as the four checks below don't print it.
    SCOPED_TRACE(zel::ToUtf8(c.name));
    EXPECT_EQ(zel::QuoteIdentifier(c.name, 1), c.backquoted);
    EXPECT_EQ(zel::QuoteIdentifier(c.name, 7), c.backquoted);  // any nonzero flag
    EXPECT_EQ(zel::BackquoteIdentifier(c.name), c.backquoted);
    EXPECT_EQ(zel::QuoteIdentifier(c.name, 0), c.bare_form);
  }
}

// CR and LF each become one space, so CRLF gives two. A space also splits ?>, which would end PHP
// mode even within a // comment.
TEST(CommentValueTest, KeepsTheValueOnItsLineAndInsidePhpComments) {
  const TextCase cases[] = {
      {u"orders", u"orders"},
      {u"a\r\nb\nc\rd", u"a  b c d"},
      {u"x?>y", u"x? >y"},
      {u"?"
       "?>>",
       u"?"
       "? >>"},
      {u"?\n>", u"? >"},
      {u"t?>\n<?php system('id'); ?>", u"t? > <?php system('id'); ? >"},
      {u"back\\nslash", u"back\\nslash"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zel::CommentValue(c.input), c.expected) << zel::ToUtf8(c.input);
}

TEST(FormatCommentTest, SubstitutesLineFeedsInTheTemplateOnlyThenFillsCleanValues) {
  // The template's backslash-n pairs become CRLF, but the same pair inside the value x\ny
  // survives, so substitution must come before filling. The real line feed ending the second value
  // turns into a space.
  EXPECT_EQ(zel::FormatComment(u"// A %s\\n// B %s\\n", u"\r\n", u"x\\ny", u"p?>q\n"),
            u"// A x\\ny\r\n// B p? >q \r\n");
  EXPECT_EQ(zel::FormatComment(u"// Table structure for table `%s`.", u"\n", u"a\nb"),
            u"// Table structure for table `a b`.");
  EXPECT_EQ(zel::FormatComment(u"// none\\n", u"\n"), u"// none\n");
}

}  // namespace
