/*
 * Tests how a SQL statement text is framed for a script: which delimiter it gets, what the framed
 * text looks like, and which texts are refused. One table of cases drives two parameterized tests,
 * one for the whole text and one for the same text fed in pieces through Put and closed by Finish.
 * A seeded random test then compares both routes on short texts made of special characters. The
 * remaining tests fix exact output, DELIMITER lines and refusals.
 */
#include "script/statement_framing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "frame/exception.h"
#include "script_test_util.h"

namespace {

using zel::test::ErrorOf;

// Each case is one text and the delimiter expected for it. The text is written without its
// framing, so a trailing ";" in it is the statement's own.
struct FramingCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::u16string text;
  std::u16string delimiter;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure output; without it the
// case would be shown as raw bytes.
void PrintTo(const FramingCase& c, std::ostream* out) { *out << c.name; }

// The delimiter each statement text gets, with the reason in the case's name.
const std::vector<FramingCase>& FramingCases() {
  // The expected value is the first candidate that cannot match too early. In "BEGIN SET @a = 1;
  // END;;" one closing ";" is dropped, and the one left would join ";;" into ";;;", which matches
  // one character too soon, so "$$" is expected. "BEGIN a;; b $" rules out ";;" by its code and
  // "$$" by its last character, which leaves "//". A ";" inside quotes or a comment is harmless
  // within a line but calls for ";;" when it ends the line.
  static const std::vector<FramingCase> cases = {
      {"plain_statement", u"CREATE TABLE t (a INT)", u";"},
      {"own_semicolon_and_blanks_dropped", u"DROP TABLE t; \t\r\n", u";"},
      {"semicolon_in_single_quotes", u"INSERT INTO t VALUES ('a;b')", u";"},
      {"semicolon_in_double_quotes_and_backquotes", u"SELECT \"x;y\" AS `a;b`", u";"},
      {"escaped_apostrophe_keeps_the_string_open", u"SELECT 'it\\'s; ok'", u";"},
      {"doubled_apostrophe_keeps_the_string_open", u"SELECT 'it''s; ok'", u";"},
      {"escaped_backslash_closes_the_string", u"SELECT 'a\\\\', 'b;c'", u";"},
      {"doubled_backquote_in_a_name", u"SELECT 1 AS `a``;b`", u";"},
      {"semicolon_in_block_comment", u"SELECT 1 /* a; b */", u";"},
      {"semicolon_in_hash_comment", u"SELECT 1 # a; b\n, 2", u";"},
      {"dash_dash_blank_opens_a_comment", u"SELECT 1 -- it's\n, ';' AS a", u";"},
      {"dash_dash_tab_opens_a_comment", u"SELECT 1 --\tit's\n, ';' AS a", u";"},
      {"dash_dash_without_blank_is_code", u"SELECT 1--1; SELECT 2", u";;"},
      {"third_dash_still_opens_a_comment", u"SELECT 1 --- it's\n, ';' AS a", u";"},
      {"semicolon_in_code_as_in_a_trigger_body",
       u"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN\n  SET NEW.a = 1;\n  SET NEW.b = "
       u"2;\nEND",
       u";;"},
      {"quoted_line_ending_with_semicolon", u"INSERT INTO t VALUES ('a;\nb')", u";;"},
      {"quoted_line_ending_with_semicolon_and_crlf", u"INSERT INTO t VALUES ('a; \r\nb')", u";;"},
      {"quoted_name_line_ending_with_semicolon", u"SELECT 1 AS `a;\nb`", u";;"},
      {"comment_line_ending_with_semicolon", u"SELECT 1 -- note;\nFROM t", u";;"},
      {"block_comment_line_ending_with_semicolon", u"SELECT 1 /* a;\n b */ FROM t", u";;"},
      {"executable_comment_is_code", u"SELECT 1 /*!50000 ; */", u";;"},
      {"mariadb_executable_comment_is_code", u"SELECT 1 /*M!100000 ; */", u";;"},
      {"empty_block_comment_closes", u"SELECT 1 /**/ ;x", u";;"},
      {"double_semicolon_in_code", u"BEGIN SET @a = 1;; END", u"$$"},
      {"double_semicolon_made_by_the_end", u"BEGIN SET @a = 1; END;;", u"$$"},
      {"double_dollar_too", u"BEGIN SET @a = 1;; SET @b = 'x$$'; SET @c = 2 $$ END", u"//"},
      {"every_pair_in_code", u"BEGIN a;; b$$ c// d@@ END", u";;;"},
      {"dollar_at_the_end_meets_the_delimiter", u"BEGIN a;; b $", u"//"},
  };
  return cases;
}

class DelimiterTest : public zel::test::ScriptTest,
                      public ::testing::WithParamInterface<FramingCase> {};

TEST_P(DelimiterTest, IsTheFirstThatFramesTheText) {
  EXPECT_EQ(zel::StatementDelimiter(GetParam().text), GetParam().delimiter);
}

TEST_P(DelimiterTest, StreamedTextIsFramedAsWholeOrRefused) {
  // Streamed statements always end with ";": the same text as FrameStatement gives, or a
  // refusal for a text that needs another delimiter, however the text is cut.
  const FramingCase& c = GetParam();
  for (const size_t cut : {size_t{1}, size_t{3}, c.text.size()}) {
    class TextSink final : public zel::StatementSink {
     public:
      void Put(ZelStringView piece) override { text.append(piece); }
      ZelString text;
    } sink;
    zel::StreamedStatementFraming framing(sink, u"\n");
    // Both Put and Finish run inside the lambda, so a refusal is caught whichever of them raises
    // it.
    const int error = ErrorOf([&] {
      for (size_t at = 0; at < c.text.size(); at += cut) {
        framing.Put(ZelStringView(c.text).substr(at, cut));
      }
      // Finish must follow the last piece: only then is it known that a string stays open or that
      // a ";" was the statement's last.
      framing.Finish();
    });
    if (c.delimiter == u";") {
      EXPECT_EQ(error, 0) << "cut " << cut;
      EXPECT_EQ(sink.text, zel::FrameStatement(c.text, u"\n")) << "cut " << cut;
    } else {
      // Only the error counts here; what the sink received before a refusal is not checked.
      EXPECT_EQ(error, kErrUnsupported) << "cut " << cut;
    }
  }
}

// Texts made of the characters that matter to the grammar: the streamed framing and the framing
// of the whole text agree on every one, however it is cut.
TEST(StreamedFramingTest, AgreesWithTheWholeTextOnMixedTexts) {
  // This is a plain TEST without the script fixture, so it initializes the library itself.
  ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  const std::u16string alphabet = u"'\"`\\;-#/*!M\n\r a$";
  // The fixed seed gives the same texts on every run, so a failure can be repeated. Adding or
  // moving a draw changes all later texts.
  std::mt19937 random(20261224);
  // Counts rounds where both routes accept the text. Without it, two implementations that refuse
  // everything would agree and pass.
  int framed_with_semicolon = 0;
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 1 to 12, so the text is never empty; a cut of 1 to 4 below may exceed the
    // text, which then goes in one piece.
    std::u16string text(1 + random() % 12, u' ');
    for (char16_t& c : text) c = alphabet[random() % alphabet.size()];
    const size_t cut = 1 + random() % 4;
    ZelString whole;
    const int whole_error = ErrorOf([&] {
      // Streaming can only end with ";", so a text that needs another delimiter is turned into the
      // same error that the streamed side must report.
      if (zel::StatementDelimiter(text) != u";") throw CZelMySQLPHPException(kErrUnsupported);
      whole = zel::FrameStatement(text, u"\n");
    });
    class TextSink final : public zel::StatementSink {
     public:
      void Put(ZelStringView piece) override { text.append(piece); }
      ZelString text;
    } sink;
    zel::StreamedStatementFraming framing(sink, u"\n");
    const int streamed_error = ErrorOf([&] {
      for (size_t at = 0; at < text.size(); at += cut) {
        framing.Put(ZelStringView(text).substr(at, cut));
      }
      framing.Finish();
    });
    // The errors are compared first, since the output is meaningful only when both sides succeed.
    // The text is printed because it exists nowhere else.
    ASSERT_EQ(streamed_error, whole_error) << zel::ToUtf8(text);
    if (whole_error == 0) {
      ASSERT_EQ(sink.text, whole) << zel::ToUtf8(text);
      ++framed_with_semicolon;
    }
  }
  EXPECT_GT(framed_with_semicolon, 1000);  // the texts reach both outcomes
}

INSTANTIATE_TEST_SUITE_P(Cases, DelimiterTest, ::testing::ValuesIn(FramingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class FramingTest : public zel::test::ScriptTest {};

TEST_F(FramingTest, StatementEndsWithTheDelimiterAndTheLineFeed) {
  // The final line break and ";" are stripped, then ";" and the given line feed are added, so this
  // text comes out unchanged. Line breaks inside it are kept.
  EXPECT_EQ(zel::FrameStatement(u"CREATE TABLE t (\r\n  a INT\r\n);\r\n", u"\r\n"),
            u"CREATE TABLE t (\r\n  a INT\r\n);\r\n");
  // Blanks before the statement's own ";" stay; only one ";" goes.
  EXPECT_EQ(zel::FrameStatement(u"SELECT 1 ;", u"\n"), u"SELECT 1 ;\n");
}

TEST_F(FramingTest, AnotherDelimiterStandsBetweenDelimiterLines) {
  // Ends with ";" and a blank; once both are dropped no ";" is left, so the plain delimiter is
  // enough and no DELIMITER lines appear.
  const std::u16string trigger = u"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW SET @a = 1; ";
  // The own ";" after END is replaced by ";;", not added to it: END is followed by two semicolons,
  // not three.
  EXPECT_EQ(zel::FrameStatement(u"BEGIN a; END;", u"\n"),
            u"DELIMITER ;;\nBEGIN a; END;;\nDELIMITER ;\n");
  EXPECT_EQ(zel::FrameStatement(u"BEGIN\r\n  a;\r\nEND", u"\r\n"),
            u"DELIMITER ;;\r\nBEGIN\r\n  a;\r\nEND;;\r\nDELIMITER ;\r\n");
  EXPECT_EQ(zel::FrameStatement(trigger, u"\n"),
            u"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW SET @a = 1;\n");
}

TEST_F(FramingTest, TextThatNoDelimiterFramesIsRefused) {
  // The first two texts leave nothing to frame once blanks and the own ";" are gone.
  const std::u16string texts[] = {
      u"",
      u" \r\n;\n",
      u"SELECT 'a",          // the string never closes
      u"SELECT `a",          // nor the name
      u"SELECT 1 /* a",      // nor the comment
      u"SELECT 1 -- note",   // the delimiter would stand in the comment
      u"SELECT 1 # note;",   // even with the statement's own ";" dropped
      u"SELECT 1 \\g",       // a command of the client
      u"SELECT `a\\`, ';'",  // the client reads the name as never closed
  };
  for (const std::u16string& text : texts) {
    EXPECT_EQ(ErrorOf([&] { zel::StatementDelimiter(text); }), kErrUnsupported)
        << zel::ToUtf8(text);
    // Counts calls instead of keeping text, so even an empty piece put before the refusal would be
    // noticed.
    class NoSink final : public zel::StatementSink {
     public:
      void Put(ZelStringView) override { ++puts; }
      int puts = 0;
    } sink;
    EXPECT_EQ(ErrorOf([&] { zel::PutFramedStatement(text, u"\n", sink); }), kErrUnsupported);
    EXPECT_EQ(sink.puts, 0) << "nothing is put before the refusal";
  }
}

TEST_F(FramingTest, BackslashesInsideQuotesAreText) {
  // The literals the recordset writes escape every line break and quote.
  EXPECT_EQ(zel::StatementDelimiter(u"INSERT INTO `t` (`a`) VALUES ('x\\';\\r\\n\\\\'),(NULL);"),
            u";");
}

}  // namespace
