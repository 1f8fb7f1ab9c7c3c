// The tokens of SQLite SQL text: names in any of SQLite's four quoting forms, string and blob
// literals, numbers and operators, with comments and white space skipped. Parameters are
// refused, since a stored view cannot hold one.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What the reader of a view cannot take: a sentence (UTF-8, ending with a full stop) that
// says what it met, shown to the user as it stands.
class CZelSqlReadError : public std::runtime_error {
 public:
  explicit CZelSqlReadError(const std::string& sentence) : std::runtime_error(sentence) {}
};

enum class ZelSqlTokenKind {
  kName,        // a bare word: a keyword or a name, told apart by the parser
  kQuotedName,  // "name", `name` or [name]: always a name
  kString,      // 'text'
  kNumber,      // integer or real
  kBlob,        // x'hex'
  kOperator,    // punctuation and operators, longest match first
  kEnd,         // after the last token
};

struct ZelSqlToken {
  ZelSqlTokenKind kind = ZelSqlTokenKind::kEnd;
  // kName: the word as written. kQuotedName and kString: the value, quotes removed and doubled
  // quotes made single. kNumber: the number in decimal, digit separators removed and hexadecimal
  // integers converted. kBlob: the hexadecimal digits in upper case. kOperator: the operator.
  std::string text;
  bool double_quoted = false;  // kQuotedName written in double quotes
  size_t begin = 0;            // byte offsets of the token in the SQL text
  size_t end = 0;
};

// The tokens of `sql` (UTF-8) in order, ending with one kEnd token. Throws CZelSqlReadError
// for an unterminated literal or name, a malformed number or blob, a parameter (?, ?NNN,
// :name, @name, $name) or a character that SQLite does not accept.
std::vector<ZelSqlToken> TokenizeSql(std::string_view sql);

// The sentence of a syntax error at `token` of `sql`: "Syntax error near \"...\"." with at most
// 40 bytes of the token's text (never cutting a UTF-8 sequence), or, at the kEnd token, "The
// statement ends too early."
std::string SyntaxErrorAt(std::string_view sql, const ZelSqlToken& token);
