/*
 * Pure string work with no shared state, for the SQL sent to the server and the rows its client
 * prints back. PreparedStatement relies on ToHex to carry a statement as plain digits, and
 * SplitRows cuts the client's text into lines and fields.
 */
#include "e2e/sql_text.h"

#include <vector>

namespace zel_e2e {

std::string Backquoted(const std::string& name) {
  std::string quoted = "`";
  for (char c : name) {
    quoted += c;
    if (c == '`') quoted += '`';
  }
  return quoted + "`";
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Unsigned, so that a byte of 0xC3 indexes digits 12 and 3 ("C3"); a negative char would index
  // outside the table.
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::string FromHex(const std::string& hex) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A character that is no hexadecimal digit counts as 0 and raises no error.
    return 0;
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  }
  return bytes;
}

std::string PreparedStatement(const std::string& sql) {
  return "SET @zel_sql = CONVERT(X'" + ToHex(sql) +
         "' USING utf8mb4);\nPREPARE zel_statement FROM @zel_sql;\nEXECUTE zel_statement;\n"
         "DEALLOCATE PREPARE zel_statement;\n";
}

std::vector<std::vector<std::string>> SplitRows(const std::string& rows) {
  std::vector<std::vector<std::string>> split;
  size_t start = 0;
  // A line counts only when a line feed ends it: "1\ta\n" gives one row of "1" and "a", and empty
  // input gives no rows.
  for (size_t end = rows.find('\n'); end != std::string::npos;
       start = end + 1, end = rows.find('\n', start)) {
    std::vector<std::string> values;
    size_t from = start;
    // The search runs over the whole text, so `tab < end` stops it from taking a tab of a later
    // line.
    for (size_t tab = rows.find('\t', from); tab != std::string::npos && tab < end;
         from = tab + 1, tab = rows.find('\t', from)) {
      values.push_back(rows.substr(from, tab - from));
    }
    values.push_back(rows.substr(from, end - from));
    split.push_back(std::move(values));
  }
  return split;
}

}  // namespace zel_e2e
