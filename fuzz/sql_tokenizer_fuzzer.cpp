// The SQL tokenizer over any text: it either gives tokens that lie in order inside the text, end
// with one end token and hold what was written there (quoted values read back to their quoted
// text), or refuses the text with a sentence (CZelSqlReadError).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/views/sql_tokenizer.h"

namespace {

// `value` written between `open` and `close`, each `close` inside it doubled (a bracket name
// cannot hold its closing bracket, so nothing there is doubled).
std::string Requoted(const std::string& value, char open, char close) {
  std::string out(1, open);
  for (char c : value) {
    out += c;
    if (c == close && close != ']') out += c;
  }
  return out + close;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view sql = zel::fuzz::Bytes(data, size);
  try {
    std::vector<ZelSqlToken> tokens = TokenizeSql(sql);
    ZEL_FUZZ_CHECK(!tokens.empty() && tokens.back().kind == ZelSqlTokenKind::kEnd);
    size_t previous_end = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const ZelSqlToken& token = tokens[i];
      ZEL_FUZZ_CHECK((token.kind == ZelSqlTokenKind::kEnd) == (i + 1 == tokens.size()));
      ZEL_FUZZ_CHECK(previous_end <= token.begin && token.begin <= token.end);
      ZEL_FUZZ_CHECK(token.end <= sql.size());
      // Every token but the end takes at least one byte, so the tokenizer always moves on.
      ZEL_FUZZ_CHECK(token.kind == ZelSqlTokenKind::kEnd || token.begin < token.end);
      std::string_view written = sql.substr(token.begin, token.end - token.begin);
      if (token.kind == ZelSqlTokenKind::kName || token.kind == ZelSqlTokenKind::kOperator) {
        ZEL_FUZZ_CHECK(token.text == written);
      } else if (token.kind == ZelSqlTokenKind::kString) {
        ZEL_FUZZ_CHECK(Requoted(token.text, '\'', '\'') == written);
      } else if (token.kind == ZelSqlTokenKind::kQuotedName) {
        // Written in double quotes, backquotes or brackets (a bracket name has no escape).
        char open = written.front();
        ZEL_FUZZ_CHECK(token.double_quoted == (open == '"'));
        ZEL_FUZZ_CHECK(Requoted(token.text, open, open == '[' ? ']' : open) == written);
      } else if (token.kind == ZelSqlTokenKind::kBlob) {
        ZEL_FUZZ_CHECK(written.size() >= 3 && written.size() % 2 == 1);
        for (char c : token.text) ZEL_FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
      }
      previous_end = token.end;
    }
  } catch (const CZelSqlReadError& error) {
    std::string sentence = error.what();
    ZEL_FUZZ_CHECK(!sentence.empty() && sentence.back() == '.');
    ZEL_FUZZ_CHECK(zel::IsValidUtf8(sentence));
  }
  return 0;
}
