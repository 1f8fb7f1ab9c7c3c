#include "data/sql_literal.h"

#include "data/text_conversion.h"

namespace zel {
namespace {

// Reads a text unit by unit and tells whether it is a decimal number.
class DecimalNumberScanner {
 public:
  void Feed(char16_t c) {
    if (failed_) return;
    const bool digit = c >= u'0' && c <= u'9';
    if (!in_exponent_) {
      if ((c == u'+' || c == u'-') && count_ == 0) {
      } else if (digit) {
        mantissa_digit_ = true;
      } else if (c == u'.' && !point_) {
        point_ = true;
      } else if ((c == u'e' || c == u'E') && mantissa_digit_) {
        in_exponent_ = true;
        exponent_start_ = true;
      } else {
        failed_ = true;
      }
    } else if (exponent_start_ && (c == u'+' || c == u'-')) {
      exponent_start_ = false;
    } else if (digit) {
      exponent_digit_ = true;
      exponent_start_ = false;
    } else {
      failed_ = true;
    }
    ++count_;
  }
  bool IsNumber() const {
    return !failed_ && mantissa_digit_ && (!in_exponent_ || exponent_digit_);
  }
  size_t Count() const { return count_; }

 private:
  size_t count_ = 0;
  bool failed_ = false;
  bool mantissa_digit_ = false;
  bool point_ = false;
  bool in_exponent_ = false;
  bool exponent_start_ = false;
  bool exponent_digit_ = false;
};

// The escape of a character (the character after the backslash), or 0 for none.
char16_t EscapeOf(char16_t c) {
  switch (c) {
    case u'\\':
      return u'\\';
    case u'\'':
      return u'\'';
    case u'"':
      return u'"';
    case u'\n':
      return u'n';
    case u'\r':
      return u'r';
    case 26:
      return u'Z';
    default:
      return 0;
  }
}

// Writes `c` escaped at `out` and returns the position after it.
char16_t* PutEscaped(char16_t* out, char16_t c) {
  if (char16_t escape = EscapeOf(c)) {
    *out++ = u'\\';
    *out++ = escape;
  } else {
    *out++ = c;
  }
  return out;
}

// Calls `put` for each UTF-16 unit of the value's text, straight from its stored bytes.
template <typename Put>
void ForEachUnit(const CZelVariant& value, Put&& put) {
  uint32_t length = 0;
  const uint8_t* data = value.GetData(length);
  ForEachUtf16Unit(data, length, value.GetEncoding(), put);
}

}  // namespace

bool IsDecimalNumber(ZelStringView text) {
  DecimalNumberScanner scanner;
  for (char16_t c : text) scanner.Feed(c);
  return scanner.IsNumber();
}

void AppendSqlStringLiteral(StatementBuffer& buffer, ZelStringView text) {
  size_t size = 2;
  for (char16_t c : text) size += EscapeOf(c) ? 2 : 1;
  char16_t* out = buffer.Extend(size);
  *out++ = u'\'';
  for (char16_t c : text) out = PutEscaped(out, c);
  *out = u'\'';
}

ZelString SqlStringLiteral(ZelStringView text) {
  StatementBuffer buffer;
  AppendSqlStringLiteral(buffer, text);
  return buffer.Take();
}

void AppendSqlLiteral(StatementBuffer& buffer, const CZelVariant& value) {
  if (value.IsNull()) {
    buffer.Append(u"NULL");
    return;
  }
  const int32_t type = value.GetDataType();
  if (type == 1) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    uint32_t length = 0;
    const uint8_t* bytes = value.GetData(length);
    if (length == 0) {
      // "0x" without digits is no literal in MySQL (it reads as a name): the empty string.
      buffer.Append(u"X''");
      return;
    }
    char16_t* out = buffer.Extend(2 + 2 * static_cast<size_t>(length));
    *out++ = u'0';
    *out++ = u'x';
    for (uint32_t i = 0; i < length; ++i) {
      *out++ = kDigits[bytes[i] >> 4];
      *out++ = kDigits[bytes[i] & 15];
    }
    return;
  }
  if (type == 3 || type == 4) {
    DecimalNumberScanner scanner;
    ForEachUnit(value, [&scanner](char16_t c) { scanner.Feed(c); });
    if (scanner.IsNumber()) {
      char16_t* out = buffer.Extend(scanner.Count());
      ForEachUnit(value, [&out](char16_t c) { *out++ = c; });
      return;
    }
  }
  size_t size = 2;
  ForEachUnit(value, [&size](char16_t c) { size += EscapeOf(c) ? 2 : 1; });
  char16_t* out = buffer.Extend(size);
  *out++ = u'\'';
  ForEachUnit(value, [&out](char16_t c) { out = PutEscaped(out, c); });
  *out = u'\'';
}

ZelString SqlLiteral(const CZelVariant& value) {
  StatementBuffer buffer;
  AppendSqlLiteral(buffer, value);
  return buffer.Take();
}

}  // namespace zel
