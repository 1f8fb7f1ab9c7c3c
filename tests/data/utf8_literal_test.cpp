#include "data/utf8_literal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/encoding.h"
#include "data/sql_literal.h"
#include "data/statement_buffer.h"
#include "data/variant.h"
#include "model/db_types.h"
#include "platform/text.h"
#include "script/script_quoting.h"

namespace zel {
namespace {

// The UTF-8 literals are those of the library's UTF-16 writers, in both contexts, and count the
// bytes that SqlLiteralBytes counts.
TEST(Utf8LiteralTest, TextLiteralsAreThoseOfTheUtf16Writers) {
  const std::string texts[] = {
      "",
      "plain",
      "it's",
      "back\\slash",
      "\"quoted\"",
      "line\nfeed",
      "cr\r\nlf",
      "ctrl-z\x1a",
      "tab\tstays",
      "?> <?php",
      "\\'",
      "'\\''",
      "Ünïcödé ÿ",
      "日本語テキスト",
      "emoji \xF0\x9F\x98\x80 end",
      "%s %d",
      std::string(3000, '\''),
  };
  for (const std::string& text : texts) {
    CZelVariant value;
    value.SetString(text.c_str(), kEncodingUtf8, dtString);
    const ZelString literal = SqlLiteral(value);
    std::string sql;
    EXPECT_EQ(AppendStringLiteralUtf8(sql, text, LiteralContext::kSql), SqlLiteralBytes(value))
        << text;
    EXPECT_EQ(sql, ToUtf8(literal)) << text;
    EXPECT_EQ(StringLiteralBytes(text), sql.size()) << text;
    std::string php = "x";  // appends behind what is there
    EXPECT_EQ(AppendStringLiteralUtf8(php, text, LiteralContext::kPhpString), sql.size());
    std::string expected = "x";
    expected += ToUtf8(PhpString(literal));
    EXPECT_EQ(php, expected) << text;
    std::string quoted;
    AppendPhpStringUtf8(quoted, sql);
    EXPECT_EQ(quoted, php.substr(1)) << text;
  }
}

TEST(Utf8LiteralTest, BinaryAndIntegerLiterals) {
  const std::string blobs[] = {"", std::string("\0\xff\x10 '", 5), "abc"};
  for (const std::string& bytes : blobs) {
    CZelVariant value;
    value.SetBinary(reinterpret_cast<const uint8_t*>(bytes.empty() ? "" : bytes.data()),
                    static_cast<uint32_t>(bytes.size()), dtBinary);
    const std::string expected = ToUtf8(SqlLiteral(value));
    std::string sql, php;
    EXPECT_EQ(AppendHexLiteral(sql, bytes, LiteralContext::kSql), expected.size());
    EXPECT_EQ(sql, expected);
    AppendHexLiteral(php, bytes, LiteralContext::kPhpString);
    EXPECT_EQ(php, ToUtf8(PhpString(FromUtf8(expected))));
  }
  for (int64_t n : {int64_t{0}, int64_t{-1}, int64_t{42}, INT64_MIN, INT64_MAX}) {
    std::string out;
    const size_t size = AppendInteger(out, n);
    EXPECT_EQ(size, out.size());
    EXPECT_EQ(out, std::to_string(n));
  }
}

// Collects what a writer hands over, in UTF-16 and UTF-8 pieces, as one UTF-8 text.
class CollectingSink final : public StatementSink {
 public:
  void Put(ZelStringView piece) override { text += ToUtf8(piece); }
  void PutUtf8(std::string_view piece) override {
    EXPECT_TRUE(IsValidUtf8(piece)) << "a piece cut inside a character";
    text += piece;
    ++utf8_pieces;
  }
  std::string text;
  int utf8_pieces = 0;
};

// A UTF-8 text goes out as UTF-8 pieces cut between characters, the same text as its literal;
// one that is not well-formed goes the way of the UTF-16 units.
TEST(Utf8LiteralTest, PutSqlLiteralHandsUtf8TextOverInPiecesBetweenCharacters) {
  std::string long_text;
  while (long_text.size() < 3 * kSqlLiteralPieceUnits) long_text += "a'\\日本\xF0\x9F\x98\x80";
  const std::string texts[] = {"", "plain", long_text, std::string("bad \xC3( byte")};
  for (const std::string& text : texts) {
    CZelVariant value;
    value.SetString(text.c_str(), kEncodingUtf8, dtString);
    CollectingSink sink;
    PutSqlLiteral(sink, value);
    EXPECT_EQ(sink.text, ToUtf8(SqlLiteral(value))) << text.substr(0, 20);
    EXPECT_EQ(sink.utf8_pieces > 0, IsValidUtf8(text)) << text.substr(0, 20);
  }
}

}  // namespace
}  // namespace zel
