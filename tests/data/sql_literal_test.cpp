/*
 * Checks the SQL literal writers against one table of typed values. The string that SqlLiteral
 * returns, the text AppendSqlLiteral adds to a buffer, the pieces PutSqlLiteral gives a sink and
 * the count from SqlLiteralBytes have to agree for the same value, so a new table row runs through
 * three parameterized tests at once. Further tests fix which texts pass as decimal numbers, how
 * string escaping is ordered, and how the statement buffer grows, gives up its text and behaves
 * when a requested size is too large.
 */
#include "data/sql_literal.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "data/encoding.h"
#include "frame/exception.h"

namespace zel {
namespace {

// A NULL value with a data type.
CZelVariant NullOf(int32_t type) {
  CZelVariant v;
  // The default constructor leaves the value NULL, and setting the type keeps it so.
  v.SetDataType(type);
  return v;
}

// The text in what serves both as failure message and as source of the test name, so two rows need
// texts that yield different names.
struct LiteralCase {
  const char* what;
  CZelVariant value;
  ZelString literal;
};

std::ostream& operator<<(std::ostream& os, const LiteralCase& c) { return os << c.what; }

// The size comes from the string, so zero bytes inside it count. An empty string still gives a
// non-null pointer with size 0, which is what separates X'' from NULL in the cases below.
CZelVariant Binary(std::string bytes) {
  return CZelVariant(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<uint32_t>(bytes.size()), 1);
}

class SqlLiteralByTag : public testing::TestWithParam<LiteralCase> {};

// The text before and after the literal shows that appending neither overwrites what the buffer
// holds nor leaves a stray unit behind.
TEST_P(SqlLiteralByTag, BothFormsAgree) {
  const LiteralCase& c = GetParam();
  EXPECT_EQ(SqlLiteral(c.value), c.literal) << c.what;
  StatementBuffer buffer(u"VALUES (");
  AppendSqlLiteral(buffer, c.value);
  buffer.Append(u')');
  EXPECT_EQ(buffer.Text(), u"VALUES (" + c.literal + u")") << c.what;
}

// Keeps the pieces a sink is given.
class PieceSink : public StatementSink {
 public:
  // The view is copied into a string of its own, so the piece stays readable whatever the writer
  // does with its storage after the call.
  void Put(ZelStringView piece) override { pieces.emplace_back(piece); }
  ZelString Text() const {
    ZelString text;
    for (const ZelString& piece : pieces) text += piece;
    return text;
  }
  // Kept apart instead of joined at once, because the size test looks at single pieces.
  std::vector<ZelString> pieces;
};

TEST_P(SqlLiteralByTag, StreamedFormHandsOutTheSameText) {
  const LiteralCase& c = GetParam();
  PieceSink sink;
  PutSqlLiteral(sink, c.value);
  EXPECT_EQ(sink.Text(), c.literal) << c.what;
}

// Both values give literals of over 20000 units: 10000 bytes become 0x and 20000 hex digits, and
// 3000 repeats of five units grow to seven units each through two escapes, plus the quotes.
TEST(PutSqlLiteralTest, LargeValuesComeInBoundedPieces) {
  std::string bytes;
  // Since 7 and 256 share no factor, the low byte runs through all 256 values, zero included.
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
  ZelString text;
  for (int i = 0; i < 3000; ++i) text += u"a'\\\U0001F600";
  for (const CZelVariant& value : {Binary(bytes), CZelVariant(text, 2)}) {
    PieceSink sink;
    PutSqlLiteral(sink, value);
    EXPECT_EQ(sink.Text(), SqlLiteral(value));
    // Checked before the loop, which would pass without testing anything if the sink had received
    // no pieces.
    ASSERT_GT(sink.pieces.size(), 2u);
    for (const ZelString& piece : sink.pieces) {
      EXPECT_FALSE(piece.empty());
      EXPECT_LE(piece.size(), kSqlLiteralPieceUnits);
    }
  }
}

// The count is in UTF-8 bytes, not UTF-16 units: '5€' has four units but takes six bytes, as the
// euro sign needs three.
TEST_P(SqlLiteralByTag, BytesAreThoseOfTheUtf8Literal) {
  const LiteralCase& c = GetParam();
  EXPECT_EQ(SqlLiteralBytes(c.value), ToUtf8(SqlLiteral(c.value)).size()) << c.what;
}

// NULL wins over the data type. Type 1 is written as hex digits, so the bytes of O' give 0x4f27
// and no escaping takes place. Types 3 and 4 go out bare if the text is a decimal number and as a
// quoted string otherwise: 12a becomes '12a'. Types 2, 5, -1 and 0 are quoted even when the text
// is a number, as with '15'. Lone surrogates pass through unchanged in the UTF-16 form, also right
// before an escaped quote.
INSTANTIATE_TEST_SUITE_P(
    Tags, SqlLiteralByTag,
    testing::Values(
        LiteralCase{"NULL string", NullOf(2), u"NULL"},
        LiteralCase{"NULL binary", CZelVariant(static_cast<const uint8_t*>(nullptr), 0, 1),
                    u"NULL"},
        LiteralCase{"NULL number", CZelVariant(static_cast<const char16_t*>(nullptr), 3), u"NULL"},
        LiteralCase{"binary", Binary(std::string("\x00\x1f\xff", 3)), u"0x001fff"},
        LiteralCase{"empty binary", Binary(""), u"X''"},
        LiteralCase{"binary ignores the text", Binary("O'"), u"0x4f27"},
        LiteralCase{"number", CZelVariant(1.5, 3), u"1.500000"},
        LiteralCase{"negative integer", CZelVariant(-42, 3), u"-42"},
        LiteralCase{"boolean", CZelVariant(1, 4), u"1"},
        LiteralCase{"number with exponent", CZelVariant(u"-1.5E+10", 3), u"-1.5E+10"},
        LiteralCase{"number with a letter", CZelVariant(u"12a", 3), u"'12a'"},
        LiteralCase{"number with a second point", CZelVariant(u"1.2.3", 3), u"'1.2.3'"},
        LiteralCase{"number with a comma", CZelVariant(u"1,5", 3), u"'1,5'"},
        LiteralCase{"hexadecimal number text", CZelVariant(u"0x1F", 3), u"'0x1F'"},
        LiteralCase{"empty number", CZelVariant(u"", 3), u"''"},
        LiteralCase{"boolean word", CZelVariant(u"true", 4), u"'true'"},
        LiteralCase{"number quoted and escaped", CZelVariant(u"1'", 3), u"'1\\''"},
        LiteralCase{"string", CZelVariant(u"O'Brien", 2), u"'O\\'Brien'"},
        LiteralCase{"backslash n", CZelVariant(u"a\\nb", 2), u"'a\\\\nb'"},
        LiteralCase{"line break", CZelVariant(u"a\r\nb", 2), u"'a\\r\\nb'"},
        LiteralCase{"every special character", CZelVariant(u"\\'\"\n\r\x1a", 2),
                    u"'\\\\\\'\\\"\\n\\r\\Z'"},
        LiteralCase{"date-time", CZelVariant(u"2024-01-31 13:45:00", 5), u"'2024-01-31 13:45:00'"},
        LiteralCase{"number text as a string", CZelVariant(u"15", 2), u"'15'"},
        LiteralCase{"no data type", CZelVariant(u"5", -1), u"'5'"},
        LiteralCase{"unknown data type", CZelVariant(u"5", 0), u"'5'"},
        LiteralCase{"utf8 text", CZelVariant("caf\xc3\xa9 \xf0\x9f\x98\x80'", kEncodingUtf8, 2),
                    u"'caf\u00e9 \U0001F600\\''"},
        LiteralCase{"ascii number", CZelVariant("7", kEncodingAscii, 3), u"7"},
        LiteralCase{"single-byte text", CZelVariant("\xe9'", kEncodingLatin2, 2), u"'\u00e9\\''"},
        LiteralCase{"single-byte text widening to three bytes",
                    CZelVariant("\x80\\", kEncodingAnsi, 2), u"'\u20ac\\\\'"},
        LiteralCase{"utf8 three-byte character", CZelVariant("5\xe2\x82\xac", kEncodingUtf8, 3),
                    u"'5\u20ac'"},
        LiteralCase{"utf16 pair and lone surrogates", CZelVariant(u"\xDC00\U0001F600\xD800", 2),
                    u"'\xDC00\U0001F600\xD800'"},
        LiteralCase{"lone surrogate before an escape", CZelVariant(u"\xD800'", 2), u"'\xD800\\''"}),
    [](const testing::TestParamInfo<LiteralCase>& info) {
      // Test names may hold letters, digits and underscores, while these texts contain spaces and
      // hyphens.
      return test::CaseName(info.param.what);
    });

// Texts tagged as numbers that are not decimal numbers are written as strings, so their size
// counts the quotes (and escapes) that a bare count of the text would miss.
TEST(SqlLiteralBytesTest, NumberTextThatIsNotDecimalCountsAsItsString) {
  // The first 6 is the bare length of a decimal number. The second is four characters and two
  // quotes, and 1' gives 5: two characters, one backslash and two quotes.
  EXPECT_EQ(SqlLiteralBytes(CZelVariant(u"12.5e3", 3)), 6u);
  EXPECT_EQ(SqlLiteralBytes(CZelVariant(u"0x1F", 3)), 6u);
  EXPECT_EQ(SqlLiteralBytes(CZelVariant(u"1,5", 3)), 5u);
  EXPECT_EQ(SqlLiteralBytes(CZelVariant(u"1'", 3)), 5u);
}

struct NumberCase {
  const char16_t* text;
  bool is_number;
};

// A narrow stream does not print char16_t text as characters, so it is converted first.
std::ostream& operator<<(std::ostream& os, const NumberCase& c) { return os << ToUtf8(c.text); }

class DecimalNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(DecimalNumberTest, Edges) {
  EXPECT_EQ(IsDecimalNumber(GetParam().text), GetParam().is_number) << ToUtf8(GetParam().text);
}

// A number is one optional sign, then digits with at most one point, and at least one digit on
// either side of it: 5. and .5 pass, a lone point does not. An exponent needs digits of its own,
// with one optional sign and no point. Blanks are refused at both ends, and so are digits outside
// ASCII, such as U+0661.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalNumberTest,
    testing::Values(NumberCase{u"0", true}, NumberCase{u"-12", true}, NumberCase{u"+12", true},
                    NumberCase{u"1.5", true}, NumberCase{u".5", true}, NumberCase{u"5.", true},
                    NumberCase{u"1e5", true}, NumberCase{u"1E-5", true},
                    NumberCase{u"-1.5e+10", true}, NumberCase{u"", false}, NumberCase{u"-", false},
                    NumberCase{u".", false}, NumberCase{u"-.", false}, NumberCase{u"1.2.3", false},
                    NumberCase{u"1e", false}, NumberCase{u"1e+", false}, NumberCase{u"e5", false},
                    NumberCase{u"1e5.5", false}, NumberCase{u"1e+-5", false},
                    NumberCase{u"1e5e5", false}, NumberCase{u"--1", false},
                    NumberCase{u"1-", false}, NumberCase{u" 1", false}, NumberCase{u"1 ", false},
                    NumberCase{u"0x1f", false}, NumberCase{u"1,5", false},
                    NumberCase{u"NaN", false}, NumberCase{u"\u0661", false}),
    [](const testing::TestParamInfo<NumberCase>& info) {
      return test::SpelledCaseName(info.param.text);
    });

TEST(SqlStringLiteralTest, EscapesInOnePassAsSuccessiveReplacementsWould) {
  ZelString text = u"a\\'b\"\r\n\x1a\\\\";
  ZelString replaced = text;
  // The backslash has to go first. Done later, it would double the backslashes that the other
  // replacements add, and a single quote would end up as two backslashes and a quote.
  replaced = ReplaceAll(replaced, u"\\", u"\\\\");
  replaced = ReplaceAll(replaced, u"'", u"\\'");
  replaced = ReplaceAll(replaced, u"\"", u"\\\"");
  replaced = ReplaceAll(replaced, u"\n", u"\\n");
  replaced = ReplaceAll(replaced, u"\r", u"\\r");
  replaced = ReplaceAll(replaced, u"\x1a", u"\\Z");
  EXPECT_EQ(SqlStringLiteral(text), u"'" + replaced + u"'");
}

TEST(StatementBufferTest, BuildsAManyRowStatement) {
  StatementBuffer buffer(u"INSERT INTO t VALUES ");
  for (int row = 0; row < 1000; ++row) {
    // Row 0 has no comma before it, so the list neither starts nor ends with one.
    if (row) buffer.Append(u',');
    buffer.Append(u'(');
    AppendSqlLiteral(buffer, CZelVariant(row, 3));
    buffer.Append(u',');
    AppendSqlLiteral(buffer, CZelVariant(u"x'", 2));
    buffer.Append(u')');
  }
  const ZelString head = u"INSERT INTO t VALUES (0,'x\\''),(1,'x\\''),(2,";
  const ZelString tail = u",(999,'x\\'')";
  // Guards the subtraction below, which would wrap around if the buffer were shorter than the
  // tail.
  ASSERT_GT(buffer.Size(), head.size() + tail.size());
  EXPECT_EQ(ZelString(buffer.View().substr(0, head.size())), head);
  EXPECT_EQ(ZelString(buffer.View().substr(buffer.Size() - tail.size())), tail);
  // Take moves the statement out and leaves the buffer with size 0.
  ZelString taken = buffer.Take();
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_FALSE(taken.empty());
}

TEST(StatementBufferTest, ReportsMemoryShortageAsDriverErrorAndKeepsTheText) {
  StatementBuffer buffer(u"SELECT ");
  try {
    // With the seven units already held, the sum passes the largest size_t and wraps to 3. An
    // unchecked addition would therefore look like a tiny request that fits.
    buffer.Extend(std::numeric_limits<size_t>::max() - 3);
    FAIL() << "no exception";
  } catch (const CZelMySQLPHPException& e) {
    EXPECT_EQ(e.GetErrNumber(), kErrMemory);
  }
  // The failed call must leave the earlier text as it was.
  EXPECT_EQ(buffer.Text(), u"SELECT ");
}

}  // namespace
}  // namespace zel
