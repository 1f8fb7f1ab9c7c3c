/*
 * Checks TokenizeSql from three sides: the kind and text of the tokens, the sentence of the error
 * it throws, and the range of the source that a token covers. The parameterised cases flatten the
 * token list with Dump, so a case is a pair of literals. The error tests go through ErrorOf, which
 * turns a CZelSqlReadError into its message.
 */
#include "host/views/sql_tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tokens as one line: kind, a colon and the text, blank-separated; the end token left out.
std::string Dump(const std::string& sql) {
  std::string out;
  for (const ZelSqlToken& token : TokenizeSql(sql)) {
    const char* kind = "";
    switch (token.kind) {
      case ZelSqlTokenKind::kName:
        kind = "name";
        break;
      case ZelSqlTokenKind::kQuotedName:
        // Double quotes are told apart because SQLite may take such a name for a string when no
        // column bears it.
        kind = token.double_quoted ? "dq" : "q";
        break;
      case ZelSqlTokenKind::kString:
        kind = "str";
        break;
      case ZelSqlTokenKind::kNumber:
        kind = "num";
        break;
      case ZelSqlTokenKind::kBlob:
        kind = "blob";
        break;
      case ZelSqlTokenKind::kOperator:
        kind = "op";
        break;
      case ZelSqlTokenKind::kEnd:
        // This continues the for loop, so the end token adds no separator either.
        continue;
    }
    if (!out.empty()) out += ' ';
    out += std::string(kind) + ":" + token.text;
  }
  return out;
}

// Only CZelSqlReadError is caught; an exception of another type fails the test that called.
std::string ErrorOf(const std::string& sql) {
  try {
    TokenizeSql(sql);
  } catch (const CZelSqlReadError& e) {
    return e.what();
  }
  return "no error";
}

struct TokenCase {
  const char* sql;
  const char* tokens;
};

void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.sql; }

class SqlTokenizerTest : public testing::TestWithParam<TokenCase> {};

TEST_P(SqlTokenizerTest, Tokens) { EXPECT_EQ(Dump(GetParam().sql), GetParam().tokens); }

// Doubled quotes collapse to one, and a sign is an operator, not part of the number. Hexadecimal
// literals are 64-bit two's complement: 0x1F is 31 and sixteen F digits are -1. An unclosed block
// comment runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Forms, SqlTokenizerTest,
    testing::Values(
        TokenCase{"SELECT a_1$, _b FROM t", "name:SELECT name:a_1$ op:, name:_b name:FROM name:t"},
        TokenCase{"\"a \"\"b\"\"\" `c``d` [e f]", "dq:a \"b\" q:c`d q:e f"},
        TokenCase{"'it''s' ''", "str:it's str:"}, TokenCase{"x'0aFf' X''", "blob:0AFF blob:"},
        TokenCase{"1 2.5 .5 5. 1e10 1.5E-3 0x1F 0xFFFFFFFFFFFFFFFF 1_000",
                  "num:1 num:2.5 num:.5 num:5. num:1e10 num:1.5e-3 num:31 num:-1 num:1000"},
        TokenCase{"a||b->>c->d==e!=f<>g<=h>=i<<j>>k",
                  "name:a op:|| name:b op:->> name:c op:-> "
                  "name:d op:== name:e op:!= name:f op:<> "
                  "name:g op:<= name:h op:>= name:i op:<< "
                  "name:j op:>> name:k"},
        TokenCase{"a -- comment\n/* block */ b /* open", "name:a name:b"},
        TokenCase{"a-1 a - -1", "name:a op:- num:1 name:a op:- op:- num:1"},
        TokenCase{"città \xC3\xA9t\xC3\xA9", "name:città name:\xC3\xA9t\xC3\xA9"}));

// The quoted text starts at the faulty token, not at the start of the statement.
TEST(SqlTokenizerErrors, SayWhatIsWrongAndWhere) {
  EXPECT_EQ(ErrorOf("SELECT 'abc"), "The string literal at \"'abc\" is not closed.");
  EXPECT_EQ(ErrorOf("SELECT \"abc"), "The quoted name at \"\"abc\" is not closed.");
  EXPECT_EQ(ErrorOf("SELECT [abc"), "The name in brackets at \"[abc\" is not closed.");
  EXPECT_EQ(ErrorOf("SELECT x'ab"), "The blob literal at \"x'ab\" is not closed.");
  EXPECT_EQ(ErrorOf("SELECT x'abc'"),
            "The blob literal at \"x'abc'\" has an odd number of hexadecimal digits.");
  EXPECT_EQ(ErrorOf("SELECT x'zz'"),
            "The blob literal at \"x'zz'\" holds a character that is not a hexadecimal digit.");
  EXPECT_EQ(ErrorOf("SELECT 12abc"), "The number at \"12abc\" is malformed.");
  EXPECT_EQ(ErrorOf("SELECT 0x10000000000000000"),
            "The hexadecimal literal at \"0x10000000000000000\" is too large.");
  EXPECT_EQ(ErrorOf("SELECT a ! b"), "The character at \"! b\" is not valid SQL.");
}

TEST(SqlTokenizerErrors, ParametersAreRefused) {
  for (const char* sql : {"a = ?", "a = ?1", "a = :x", "a = @x", "a = $x"}) {
    std::string error = ErrorOf(sql);
    EXPECT_NE(error.find("cannot stand in a view."), std::string::npos) << sql << ": " << error;
  }
}

// Offsets count the quotes and brackets, and the end is exclusive: after two blanks the six
// characters of the string fill 2 to 8, and after two more the name fills 10 to 13.
TEST(SqlTokenizerOffsets, CoverTheTokenAsWritten) {
  std::vector<ZelSqlToken> tokens = TokenizeSql("  'a''b'  [c]");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].begin, 2u);
  EXPECT_EQ(tokens[0].end, 8u);
  EXPECT_EQ(tokens[1].begin, 10u);
  EXPECT_EQ(tokens[1].end, 13u);
  EXPECT_EQ(tokens[2].kind, ZelSqlTokenKind::kEnd);
}

}  // namespace
