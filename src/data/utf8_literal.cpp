#include "data/utf8_literal.h"

#include <array>
#include <charconv>

namespace zel {
namespace {

// The replacement of one byte in one context: at most four bytes, and its length as SQL text.
struct ByteRule {
  char text[4];
  uint8_t size;      // bytes of `text`; 1 and text[0] == the byte for a byte that stands as it is
  uint8_t sql_size;  // bytes of the escaped byte as SQL text
};

struct ByteRules {
  std::array<ByteRule, 256> rule;
  std::array<bool, 256> special;  // the byte does not stand as it is
};

constexpr ByteRules MakeRules(LiteralContext context) {
  ByteRules rules{};
  for (int b = 0; b < 256; ++b) {
    ByteRule& r = rules.rule[static_cast<size_t>(b)];
    // The byte as SQL text: escaped or itself (bytes of multi-byte sequences are >= 0x80 and
    // stand as they are).
    char sql[2] = {static_cast<char>(b), 0};
    uint8_t sql_size = 1;
    if (const char escape = SqlEscapeOf(static_cast<char32_t>(b))) {
      sql[0] = '\\';
      sql[1] = escape;
      sql_size = 2;
    }
    r.sql_size = sql_size;
    r.size = 0;
    for (uint8_t i = 0; i < sql_size; ++i) {
      const char c = sql[i];
      if (context == LiteralContext::kPhpString && PhpEscapes(static_cast<unsigned char>(c))) {
        r.text[r.size++] = '\\';
      }
      r.text[r.size++] = c;
    }
    rules.special[static_cast<size_t>(b)] = r.size != 1;
  }
  return rules;
}

constexpr ByteRules kSqlRules = MakeRules(LiteralContext::kSql);
constexpr ByteRules kPhpRules = MakeRules(LiteralContext::kPhpString);

// Appends `text` through `rules`: runs of bytes that stand as they are go in one copy. Returns
// the bytes that the escaped text takes as SQL.
size_t AppendEscaped(std::string& out, std::string_view text, const ByteRules& rules) {
  size_t sql_bytes = text.size();
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !rules.special[static_cast<unsigned char>(*p)]) ++p;
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const ByteRule& r = rules.rule[static_cast<unsigned char>(*p)];
    out.append(r.text, r.size);
    sql_bytes += r.sql_size - 1u;
    ++p;
  }
  return sql_bytes;
}

const ByteRules& RulesOf(LiteralContext context) {
  return context == LiteralContext::kSql ? kSqlRules : kPhpRules;
}

}  // namespace

void AppendPhpStringUtf8(std::string& out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !PhpEscapes(static_cast<unsigned char>(*p))) ++p;
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    out += '\\';
    out += *p++;
  }
}

void AppendInContext(std::string& out, std::string_view text, LiteralContext context) {
  if (context == LiteralContext::kSql) {
    out.append(text);
  } else {
    AppendPhpStringUtf8(out, text);
  }
}

size_t AppendEscapedUtf8(std::string& out, std::string_view text, LiteralContext context) {
  return AppendEscaped(out, text, RulesOf(context));
}

size_t AppendStringLiteralUtf8(std::string& out, std::string_view text, LiteralContext context) {
  const std::string_view quote = context == LiteralContext::kSql ? "'" : "\\'";
  out.reserve(out.size() + text.size() + 2 * quote.size());
  out.append(quote);
  const size_t sql_bytes = AppendEscaped(out, text, RulesOf(context));
  out.append(quote);
  return sql_bytes + 2;
}

size_t AppendHexLiteral(std::string& out, std::string_view bytes, LiteralContext context) {
  if (bytes.empty()) {
    out.append(context == LiteralContext::kSql ? "X''" : "X\\'\\'");
    return 3;
  }
  const size_t start = out.size();
  out.resize(start + 2 + 2 * bytes.size());
  char* p = out.data() + start;
  *p++ = '0';
  *p++ = 'x';
  for (unsigned char b : bytes) {
    *p++ = kLowerHexDigits[b >> 4];
    *p++ = kLowerHexDigits[b & 15];
  }
  return 2 + 2 * bytes.size();
}

size_t AppendInteger(std::string& out, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const size_t size = static_cast<size_t>(result.ptr - buffer);
  out.append(buffer, size);
  return size;
}

size_t StringLiteralBytes(std::string_view text) {
  size_t bytes = text.size() + 2;
  for (unsigned char b : text) bytes += kSqlRules.rule[b].sql_size - 1u;
  return bytes;
}

}  // namespace zel
