#include "data/sql_literal.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "data/encoding.h"
#include "data/text_conversion.h"
#include "data/utf8_literal.h"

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
char16_t EscapeOf(char16_t c) { return static_cast<char16_t>(SqlEscapeOf(c)); }

// Calls `put` with `c`, escaped.
template <typename Put>
void PutEscaped(char16_t c, Put&& put) {
  if (char16_t escape = EscapeOf(c)) {
    put(u'\\');
    put(escape);
  } else {
    put(c);
  }
}

// Calls `put` for each UTF-16 unit of the value's text, straight from its stored bytes.
template <typename Put>
void ForEachUnit(const CZelVariant& value, Put&& put) {
  uint32_t length = 0;
  const uint8_t* data = value.GetData(length);
  ForEachUtf16Unit(data, length, value.GetEncoding(), put);
}

// The branches of a value's literal (see the header).
enum class LiteralForm { kNull, kEmptyBinary, kHex, kBare, kQuoted };

LiteralForm FormOf(const CZelVariant& value) {
  if (value.IsNull()) return LiteralForm::kNull;
  const int32_t type = value.GetDataType();
  if (type == 1) return value.GetLength() == 0 ? LiteralForm::kEmptyBinary : LiteralForm::kHex;
  if (type == 3 || type == 4) {
    DecimalNumberScanner scanner;
    ForEachUnit(value, [&scanner](char16_t c) { scanner.Feed(c); });
    if (scanner.IsNumber()) return LiteralForm::kBare;
  }
  return LiteralForm::kQuoted;
}

// The one walk over a value's literal: calls `put` for each of its UTF-16 units in order.
// Writing and measuring both go through it, so they cannot disagree.
template <typename Put>
void ForEachLiteralUnit(const CZelVariant& value, LiteralForm form, Put&& put) {
  switch (form) {
    case LiteralForm::kNull:
      for (char16_t c : ZelStringView(u"NULL")) put(c);
      return;
    case LiteralForm::kEmptyBinary:
      // "0x" without digits is no literal in MySQL (it reads as a name): the empty string.
      for (char16_t c : ZelStringView(u"X''")) put(c);
      return;
    case LiteralForm::kHex: {
      uint32_t length = 0;
      const uint8_t* bytes = value.GetData(length);
      put(u'0');
      put(u'x');
      for (uint32_t i = 0; i < length; ++i) {
        put(static_cast<char16_t>(kLowerHexDigits[bytes[i] >> 4]));
        put(static_cast<char16_t>(kLowerHexDigits[bytes[i] & 15]));
      }
      return;
    }
    case LiteralForm::kBare:
      ForEachUnit(value, put);
      return;
    case LiteralForm::kQuoted:
      put(u'\'');
      ForEachUnit(value, [&put](char16_t c) { PutEscaped(c, put); });
      put(u'\'');
      return;
  }
}

// Counts the UTF-8 bytes of a stream of UTF-16 units as ToUtf8 converts them: a surrogate
// pair is one four-byte sequence, a lone surrogate becomes U+FFFD (three bytes).
class Utf8ByteCounter {
 public:
  void Put(char16_t c) {
    if (pending_high_) {
      pending_high_ = false;
      if (c >= 0xDC00 && c <= 0xDFFF) {
        bytes_ += 4;
        return;
      }
      bytes_ += 3;
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      pending_high_ = true;
    } else {
      bytes_ += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
  }
  size_t Bytes() const { return bytes_ + (pending_high_ ? 3 : 0); }

 private:
  size_t bytes_ = 0;
  bool pending_high_ = false;
};

// The quoted literal of a well-formed UTF-8 text, escaped straight from its bytes and handed to
// the sink as UTF-8 in pieces cut between characters.
void PutUtf8StringLiteral(StatementSink& sink, std::string_view text) {
  std::string piece = "'";
  while (!text.empty()) {
    size_t size = std::min(text.size(), kSqlLiteralPieceUnits);
    // A piece ends before a continuation byte, never inside a character.
    while (size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    AppendEscapedUtf8(piece, text.substr(0, size), LiteralContext::kSql);
    text.remove_prefix(size);
    if (!text.empty()) {
      sink.PutUtf8(piece);
      piece.clear();
    }
  }
  piece += '\'';
  sink.PutUtf8(piece);
}

}  // namespace

bool IsDecimalNumber(ZelStringView text) {
  DecimalNumberScanner scanner;
  for (char16_t c : text) scanner.Feed(c);
  return scanner.IsNumber();
}

void AppendSqlStringLiteral(StatementBuffer& buffer, ZelStringView text) {
  size_t size = 2;
  for (char16_t c : text) PutEscaped(c, [&size](char16_t) { ++size; });
  char16_t* out = buffer.Extend(size);
  *out++ = u'\'';
  for (char16_t c : text) PutEscaped(c, [&out](char16_t unit) { *out++ = unit; });
  *out = u'\'';
}

ZelString SqlStringLiteral(ZelStringView text) {
  StatementBuffer buffer;
  AppendSqlStringLiteral(buffer, text);
  return buffer.Take();
}

void AppendSqlLiteral(StatementBuffer& buffer, const CZelVariant& value) {
  const LiteralForm form = FormOf(value);
  size_t size = 0;
  ForEachLiteralUnit(value, form, [&size](char16_t) { ++size; });
  char16_t* out = buffer.Extend(size);
  ForEachLiteralUnit(value, form, [&out](char16_t c) { *out++ = c; });
}

void PutSqlLiteral(StatementSink& sink, const CZelVariant& value) {
  const LiteralForm form = FormOf(value);
  if (form == LiteralForm::kQuoted && value.GetEncoding() == kEncodingUtf8) {
    uint32_t length = 0;
    const uint8_t* data = value.GetData(length);
    const std::string_view text(reinterpret_cast<const char*>(data), length);
    // A text that is not well-formed goes the way of its UTF-16 units, which replace what
    // cannot be read.
    if (IsValidUtf8(text)) {
      PutUtf8StringLiteral(sink, text);
      return;
    }
  }
  char16_t piece[kSqlLiteralPieceUnits];
  size_t size = 0;
  ForEachLiteralUnit(value, form, [&](char16_t c) {
    piece[size++] = c;
    if (size == kSqlLiteralPieceUnits) {
      sink.Put(ZelStringView(piece, size));
      size = 0;
    }
  });
  if (size != 0) sink.Put(ZelStringView(piece, size));
}

ZelString SqlLiteral(const CZelVariant& value) {
  StatementBuffer buffer;
  AppendSqlLiteral(buffer, value);
  return buffer.Take();
}

size_t SqlLiteralBytes(const CZelVariant& value) {
  Utf8ByteCounter counter;
  ForEachLiteralUnit(value, FormOf(value), [&counter](char16_t c) { counter.Put(c); });
  return counter.Bytes();
}

}  // namespace zel
