// The texts that the script must hold for a value, built straight from the value's bytes and
// independently of the library's writers, so that tests of large rows can compare against them.
#pragma once

#include <string>
#include <string_view>

namespace zel::test {

// MySQL's hexadecimal literal of bytes, as the library writes it: "0x" and lowercase digits.
inline std::string ExpectedHexLiteral(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "0x";
  out.reserve(2 + 2 * bytes.size());
  for (unsigned char byte : bytes) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

// A UTF-8 text as a MySQL string literal inside a PHP single-quoted string: escaped for SQL
// (backslash, apostrophe, double quote, line feed, carriage return, control-Z), put between
// apostrophes, then each backslash and apostrophe of that escaped again for PHP.
inline std::string ExpectedPhpQuotedStringLiteral(std::string_view text) {
  std::string sql = "'";
  for (char c : text) {
    switch (c) {
      case '\\':
        sql += "\\\\";
        break;
      case '\'':
        sql += "\\'";
        break;
      case '"':
        sql += "\\\"";
        break;
      case '\n':
        sql += "\\n";
        break;
      case '\r':
        sql += "\\r";
        break;
      case '\x1a':
        sql += "\\Z";
        break;
      default:
        sql += c;
    }
  }
  sql += '\'';
  std::string php;
  php.reserve(sql.size() + sql.size() / 8);
  for (char c : sql) {
    if (c == '\\' || c == '\'') php += '\\';
    php += c;
  }
  return php;
}

}  // namespace zel::test
