/*
 * Decides from the kinds of the operands whether MySQL would treat them as SQLite does, and ends
 * the reading with CZelSqlReadError where it would not. A NULL counts both as a number and as a
 * text, so it passes the tests for either and takes on the other side's kind when values are
 * joined. The refusing functions do not return, and their callers count on that.
 */
#include "host/views/operand_rules.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "host/base/ascii_case.h"
#include "host/views/sql_tokenizer.h"

void RefuseUnfaithful(const std::string& what, const std::string& why) {
  std::string sentence = what + " cannot be converted (" + why + ").";
  // Many callers begin `what` with a KindName such as "a text", which is lower case, so the first
  // letter is raised here.
  sentence[0] = AsciiUpper(sentence[0]);
  throw CZelSqlReadError(sentence);
}

void RefuseUnsupported(const std::string& what) {
  throw CZelSqlReadError(what + " cannot be converted.");
}

bool IsNumber(const ZelViewValue& v) {
  return v.kind == ZelViewClass::kInteger || v.kind == ZelViewClass::kReal ||
         v.kind == ZelViewClass::kNumber || v.kind == ZelViewClass::kNull;
}

bool IsTextual(const ZelViewValue& v) {
  return v.kind == ZelViewClass::kText || v.kind == ZelViewClass::kNull;
}

std::string KindName(const ZelViewValue& v) {
  switch (v.kind) {
    case ZelViewClass::kNull:
      return "NULL";
    case ZelViewClass::kInteger:
      // SQLite's own integers end at 64 bits.
      return v.bits > 64 ? "an integer that may pass 64 bits" : "an integer";
    case ZelViewClass::kReal:
      return "a real";
    case ZelViewClass::kNumber:
      return "a number that SQLite may hold as an integer or a real";
    case ZelViewClass::kText:
      return "a text";
    case ZelViewClass::kDate:
      return "a date or time";
    case ZelViewClass::kBinary:
      return "the bytes of a text";
    case ZelViewClass::kOther:
      break;
  }
  return "a value of mixed or unknown kind";
}

void RequireUtf8(const ZelViewValue& value) {
  // A text with no character set noted passes.
  if (value.kind == ZelViewClass::kText && !value.charset.empty() &&
      !IsUtf8Charset(value.charset)) {
    RefuseUnfaithful("A text of the character set " + value.charset + " in an expression",
                     "SQLite compares the bytes of UTF-8");
  }
}

// True tells the caller to compare the operands as bytes, false that they can stay as they are;
// other pairings throw.
bool ComparedAsBytes(const ZelViewValue& a, const ZelViewValue& b, const std::string& op) {
  // A comparison with NULL does not depend on the bytes of the other side.
  if (a.kind == ZelViewClass::kNull || b.kind == ZelViewClass::kNull) return false;
  if (IsNumber(a) && IsNumber(b)) return false;
  auto texty = [](const ZelViewValue& v) {
    return v.kind == ZelViewClass::kText || v.kind == ZelViewClass::kBinary;
  };
  if (texty(a) && texty(b)) {
    RequireUtf8(a);
    RequireUtf8(b);
    return true;
  }
  // Two dates are comparable only when their charset fields agree too.
  if (a.kind == ZelViewClass::kDate && b.kind == ZelViewClass::kDate && a.charset == b.charset)
    return false;
  RefuseUnfaithful(op + " of " + KindName(a) + " with " + KindName(b),
                   "MySQL compares them otherwise than SQLite");
}

void RequireTruthValue(const ZelViewValue& value, const std::string& where) {
  if (!IsNumber(value)) {
    RefuseUnfaithful(KindName(value) + " used as true or false in " + where,
                     "MySQL reads it otherwise than SQLite");
  }
}

void RequireArithmetic(const ZelViewValue& value, const std::string& op) {
  if (!IsNumber(value)) {
    RefuseUnfaithful(KindName(value) + " as an operand of " + op,
                     "MySQL reads texts as numbers otherwise than SQLite");
  }
}

void RequireTextOperand(const ZelViewValue& value, const std::string& where) {
  // Reals are refused because SQLite writes 1.0 where MySQL writes 1; integers past 64 bits are
  // refused too.
  bool fits = IsTextual(value) || value.kind == ZelViewClass::kDate ||
              (value.kind == ZelViewClass::kInteger && value.bits <= 64);
  if (!fits) {
    RefuseUnfaithful(KindName(value) + " as text in " + where,
                     "SQLite and MySQL write numbers other than integers differently");
  }
}

std::optional<ZelViewValue> JoinValues(const ZelViewValue& a, const ZelViewValue& b) {
  if (a.kind == ZelViewClass::kNull) return b;
  if (b.kind == ZelViewClass::kNull) return a;
  // Two values of kind kOther do not join even with each other, since nothing is known of what
  // they hold.
  if (a.kind == b.kind && a.kind != ZelViewClass::kOther &&
      (a.kind != ZelViewClass::kDate || a.charset == b.charset)) {
    ZelViewValue joined = a;
    // The wider side wins: 8 and 33 bits give 33.
    joined.bits = std::max(a.bits, b.bits);
    if (joined.charset.empty()) joined.charset = b.charset;
    return joined;
  }
  // Reached by numbers of different kinds, such as an integer and a real.
  if (IsNumber(a) && IsNumber(b)) return ZelViewValue{ZelViewClass::kNumber, 64, ""};
  return std::nullopt;
}

ZelViewValue JoinAllValues(const std::vector<ZelViewValue>& values, const std::string& where) {
  // NULL is the neutral start: the first value replaces it, and an empty list gives it back.
  ZelViewValue joined{ZelViewClass::kNull, 1, ""};
  for (const ZelViewValue& value : values) {
    std::optional<ZelViewValue> next = JoinValues(joined, value);
    if (!next) {
      RefuseUnfaithful(where + " of " + KindName(joined) + " and " + KindName(value),
                       "MySQL gives the values one type, SQLite keeps each as it is");
    }
    joined = *next;
  }
  return joined;
}

// Gives the bits of a decimal literal with one for the sign, or 0 when the text is no integer
// within long long. For 5, binary 101, the result is 4; for 9223372036854775807 it is 64.
int IntegerLiteralBits(const std::string& text) {
  // strtoll sets errno on overflow but does not clear it, so an old error would be taken for one
  // of this call.
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  // The end pointer catches what follows the digits, as in "12.5", where it stops at the point.
  if (errno != 0 || *end != '\0') return 0;
  // Negated as unsigned, because the lowest long long has no positive counterpart and negating it
  // directly would overflow.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  int bits = 1;
  while (magnitude > 0) {
    ++bits;
    magnitude >>= 1;
  }
  return bits;
}
