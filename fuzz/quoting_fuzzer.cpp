// The quoting rules of the script and the SQL literals of values, over any text (the input as
// UTF-8 and as UTF-16 units): a text placed by its rule between its quotes reads back as
// exactly that text, and can never close its quotes or its comment early.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "data/sql_literal.h"
#include "data/statement_buffer.h"
#include "data/variant.h"
#include "fuzz/fuzz_check.h"
#include "script/script_quoting.h"

namespace {

// The value of `quoted` between single quotes as PHP reads it ("\\" and "\'" are one character,
// any other backslash stands for itself); nullopt when an apostrophe would end it early.
std::optional<ZelString> ReadPhpSingleQuoted(ZelStringView quoted) {
  ZelString value;
  for (size_t i = 0; i < quoted.size(); ++i) {
    char16_t c = quoted[i];
    if (c == u'\\' && i + 1 < quoted.size() && (quoted[i + 1] == u'\\' || quoted[i + 1] == u'\'')) {
      value += quoted[++i];
    } else if (c == u'\'') {
      return std::nullopt;
    } else {
      value += c;
    }
  }
  // A backslash at the very end would escape the closing quote.
  if (!quoted.empty() && quoted.back() == u'\\') {
    size_t run = 0;
    for (size_t i = quoted.size(); i > 0 && quoted[i - 1] == u'\\'; --i) ++run;
    if (run % 2 == 1) return std::nullopt;
  }
  return value;
}

// The name inside `quoted` (which must stand in backquotes) as MySQL reads it, a doubled
// backquote being one; nullopt when a lone backquote would end it early.
std::optional<ZelString> ReadBackquoted(ZelStringView quoted) {
  if (quoted.size() < 2 || quoted.front() != u'`' || quoted.back() != u'`') return std::nullopt;
  ZelStringView inner = quoted.substr(1, quoted.size() - 2);
  ZelString name;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == u'`') {
      if (i + 1 == inner.size() || inner[i + 1] != u'`') return std::nullopt;
      ++i;
    }
    name += inner[i];
  }
  return name;
}

// The value of a MySQL string literal in apostrophes as MySQL reads it (backslash escapes;
// an apostrophe unescaped ends it); nullopt when it ends early or is not one.
std::optional<ZelString> ReadSqlString(ZelStringView literal) {
  if (literal.size() < 2 || literal.front() != u'\'' || literal.back() != u'\'') {
    return std::nullopt;
  }
  ZelStringView inner = literal.substr(1, literal.size() - 2);
  ZelString value;
  for (size_t i = 0; i < inner.size(); ++i) {
    char16_t c = inner[i];
    if (c == u'\\') {
      if (i + 1 == inner.size()) return std::nullopt;  // escapes the closing apostrophe
      char16_t e = inner[++i];
      value += e == u'n' ? u'\n' : e == u'r' ? u'\r' : e == u'Z' ? char16_t{26} : e;
    } else if (c == u'\'') {
      return std::nullopt;
    } else {
      value += c;
    }
  }
  return value;
}

void CheckQuoting(const ZelString& text) {
  std::optional<ZelString> php = ReadPhpSingleQuoted(zel::PhpString(text));
  ZEL_FUZZ_CHECK(php.has_value() && *php == text);

  ZEL_FUZZ_CHECK(ReadBackquoted(zel::BackquoteIdentifier(text)) == text);
  for (int backquotes : {0, 1}) {
    ZelString quoted = zel::QuoteIdentifier(text, backquotes);
    if (quoted == text) {
      // Bare only when that cannot change the statement.
      ZEL_FUZZ_CHECK(!backquotes && zel::IsPlainIdentifier(text) && !zel::IsReservedWord(text));
    } else {
      ZEL_FUZZ_CHECK(ReadBackquoted(quoted) == text);
    }
  }

  ZelString comment = zel::CommentValue(text);
  ZEL_FUZZ_CHECK(comment.find_first_of(u"\r\n") == ZelString::npos);
  ZEL_FUZZ_CHECK(comment.find(u"?>") == ZelString::npos);
  ZEL_FUZZ_CHECK(comment.size() >= text.size());
  ZelString comment_text = zel::FormatComment(u"-- %s and %s\\n", u"\n", text, text);
  ZEL_FUZZ_CHECK(comment_text.find(u"?>") == ZelString::npos);

  std::optional<ZelString> sql = ReadSqlString(zel::SqlStringLiteral(text));
  ZEL_FUZZ_CHECK(sql.has_value() && *sql == text);
  // An SQL literal inside a PHP string, as the script places its queries.
  std::optional<ZelString> nested =
      ReadPhpSingleQuoted(zel::PhpString(zel::SqlStringLiteral(text)));
  ZEL_FUZZ_CHECK(nested.has_value() && ReadSqlString(*nested) == text);
}

// The literal of a value of each data type, built whole, appended and counted.
void CheckLiterals(const ZelString& text, const uint8_t* bytes, size_t size) {
  // A variant's wide text ends at its first zero unit.
  ZelString stored = text.substr(0, text.find(u'\0'));
  for (int32_t type : {2, 3, 4, 5, 7}) {
    CZelVariant value(text, type);
    ZelString literal = zel::SqlLiteral(value);
    zel::StatementBuffer buffer(u"x");
    zel::AppendSqlLiteral(buffer, value);
    ZEL_FUZZ_CHECK(buffer.Text() == u"x" + literal);
    ZEL_FUZZ_CHECK(zel::SqlLiteralBytes(value) == zel::ToUtf8(literal).size());
    if ((type == 3 || type == 4) && zel::IsDecimalNumber(stored)) {
      ZEL_FUZZ_CHECK(literal == stored);
    } else {
      ZEL_FUZZ_CHECK(ReadSqlString(literal) == stored);
    }
  }
  static const uint8_t kNoBytes = 0;  // no bytes, but not NULL: a null pointer would be NULL
  CZelVariant binary(size ? bytes : &kNoBytes, static_cast<uint32_t>(size), 1);
  ZelString literal = zel::SqlLiteral(binary);
  if (size == 0) {
    ZEL_FUZZ_CHECK(literal == u"X''");
  } else {
    ZEL_FUZZ_CHECK(literal.substr(0, 2) == u"0x" && literal.size() == 2 + 2 * size);
  }
  ZEL_FUZZ_CHECK(zel::SqlLiteralBytes(binary) == literal.size());
  CZelVariant null_value;
  ZEL_FUZZ_CHECK(zel::SqlLiteral(null_value) == u"NULL");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZelString text = zel::FromUtf8(zel::fuzz::Bytes(data, size));
  CheckQuoting(text);
  CheckLiterals(text, data, size);
  ZelString units = zel::fuzz::Units(data, size);
  CheckQuoting(units);
  CheckLiterals(units, data, size);
  return 0;
}
