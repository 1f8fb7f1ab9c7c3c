// The character rules of SQL literals and of PHP single-quoted strings, and the literals of
// UTF-8 text, bytes and numbers built with them. Every writer of the library and the host's row
// writer take these rules from here, whether their text is UTF-16 or UTF-8.
//
// A literal lands in one of two contexts: plain SQL text, or the inside of the PHP single-quoted
// string that the script hands to mysql_query. In the second, the PHP rule (a backslash doubled,
// an apostrophe after a backslash) is applied to the literal as well; both rules go in one pass,
// one table lookup per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

// The character after the backslash that escapes `c` in a string literal, or 0 when `c` stands
// as it is: backslash, apostrophe and double quote escape themselves; line feed, carriage return
// and control-Z become n, r and Z.
constexpr char SqlEscapeOf(char32_t c) {
  switch (c) {
    case U'\\':
      return '\\';
    case U'\'':
      return '\'';
    case U'"':
      return '"';
    case U'\n':
      return 'n';
    case U'\r':
      return 'r';
    case 26:
      return 'Z';
    default:
      return 0;
  }
}

// Whether the PHP single-quoted string rule puts a backslash before `c`: a backslash (which so
// becomes two) and an apostrophe.
constexpr bool PhpEscapes(char32_t c) { return c == U'\\' || c == U'\''; }

// Where a literal's text goes.
enum class LiteralContext : uint8_t {
  kSql,        // plain SQL text
  kPhpString,  // inside a PHP single-quoted string
};

// Appends `text` with the PHP single-quoted string rule: the UTF-8 form of AppendPhpString.
void AppendPhpStringUtf8(std::string& out, std::string_view text);
// Appends `text` as it stands in `context`: itself in SQL, PHP-quoted inside a PHP string.
void AppendInContext(std::string& out, std::string_view text, LiteralContext context);

// The digits of hexadecimal literals.
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Appends `text` with every character escaped by SqlEscapeOf, in `context`, without the
// apostrophes around it: a piece of a string literal, for a literal written in pieces. Returns
// the bytes it takes as SQL text.
size_t AppendEscapedUtf8(std::string& out, std::string_view text, LiteralContext context);
// Appends the string literal of the UTF-8 `text`: apostrophes around it, every character escaped
// by SqlEscapeOf, in `context`. Returns the bytes the literal takes as SQL text (which in the SQL
// context is what was appended).
size_t AppendStringLiteralUtf8(std::string& out, std::string_view text, LiteralContext context);
// Appends the literal of `bytes` as binary: 0x and two lowercase hexadecimal digits per byte, or
// X'' for no bytes ("0x" alone is no literal in MySQL). Returns the bytes as SQL text.
size_t AppendHexLiteral(std::string& out, std::string_view bytes, LiteralContext context);
// Appends the decimal text of `value`. Returns the bytes appended (the same in both contexts).
size_t AppendInteger(std::string& out, int64_t value);

// The bytes of the SQL string literal of `text` (apostrophes included), as AppendStringLiteralUtf8
// returns them.
size_t StringLiteralBytes(std::string_view text);

}  // namespace zel
