// Wide text of the library (UTF-16) and the helpers that every subsystem uses on it:
// message-template formatting, case folding, comparison, trimming, replacement and UTF-8.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

using ZelString = std::u16string;
using ZelStringView = std::u16string_view;

namespace zel {

// One argument of a message template: a text for %s, a number for %d.
class FormatArg {
 public:
  FormatArg(ZelStringView text) : value_(ZelString(text)) {}
  FormatArg(const ZelString& text) : value_(text) {}
  FormatArg(const char16_t* text) : value_(ZelString(text)) {}
  FormatArg(int number) : value_(static_cast<int64_t>(number)) {}
  FormatArg(long number) : value_(static_cast<int64_t>(number)) {}
  FormatArg(long long number) : value_(static_cast<int64_t>(number)) {}
  FormatArg(unsigned number) : value_(static_cast<int64_t>(number)) {}

  // The argument as text: a number in decimal.
  ZelString Text() const;

 private:
  std::variant<ZelString, int64_t> value_;
};

// Fills a template that is run-time data (it may come from a translated catalogue).
// "%s" and "%d" take the next argument in order (either kind; a missing argument gives
// an empty text), "%%" gives "%", any other "%" stays as written.
ZelString Format(ZelStringView templ, std::initializer_list<FormatArg> args);

// Case folding of ASCII and Latin-1 letters; other characters are kept.
char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);
ZelString ToUpper(ZelStringView text);
ZelString ToLower(ZelStringView text);

// Comparison with the case folding above.
bool EqualsNoCase(ZelStringView a, ZelStringView b);
// <0, 0, >0 like strcmp, after folding to upper case.
int CompareNoCase(ZelStringView a, ZelStringView b);
// Position of `needle` in `text`, with the case folding above; npos if absent.
size_t FindNoCase(ZelStringView text, ZelStringView needle);

// White space is blank, tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(char16_t c);
ZelString Trim(ZelStringView text);
ZelString TrimLeft(ZelStringView text);
ZelString TrimRight(ZelStringView text);

// Replaces every occurrence of `from` (not empty) by `to`, scanning left to right.
ZelString ReplaceAll(ZelStringView text, ZelStringView from, ZelStringView to);
// True when `text` holds any character of `set`.
bool ContainsAnyOf(ZelStringView text, ZelStringView set);

// UTF-16 to UTF-8: a surrogate pair becomes one four-byte sequence; a lone surrogate
// becomes U+FFFD.
std::string ToUtf8(ZelStringView text);
// UTF-8 to UTF-16: a four-byte sequence becomes a surrogate pair; a malformed sequence
// becomes U+FFFD.
ZelString FromUtf8(std::string_view bytes);
// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// Decodes the well-formed UTF-8 sequence at byte `i` of `s` (REQUIRES: i < s.size()) into
// `cp` and returns its length; 0 when none starts there (a stray or cut byte, an overlong
// form, a surrogate, a value above U+10FFFF).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp);

// ASCII helpers for literals that are known to be ASCII.
ZelString FromAscii(std::string_view ascii);
std::string ToAscii(ZelStringView text);  // characters above 127 become '?'

// Decimal text of a number.
ZelString ToText(int64_t number);
// The leading decimal integer as C's strtol reads it: blanks skipped, optional sign,
// digits up to the first other character; 0 when none. Saturates on overflow.
int64_t LeadingInteger(ZelStringView text);
// The same over the characters from `p` up to `end`, UTF-16 units or bytes (white space,
// signs and digits are read as ASCII); a zero ends the digits like any other character.
template <typename Char>
int64_t LeadingInteger(const Char* p, const Char* end) {
  while (p < end && IsSpace(static_cast<char16_t>(*p))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Accumulated as a negative number so that the minimum is representable.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    const int digit = static_cast<int>(*p - '0');
    if (value < (kMin + digit) / 10) return negative ? kMin : std::numeric_limits<int64_t>::max();
    value = value * 10 - digit;
  }
  if (negative) return value;
  return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

}  // namespace zel
