#include "host/base/visible_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The code point of the valid UTF-8 sequence at the start of `text` and its length, or a
// length of 0 when the first byte does not begin one (a stray continuation byte, an overlong
// form, a surrogate, a value above U+10FFFF or a cut sequence).
struct CodePoint {
  char32_t value = 0;
  size_t length = 0;
};

CodePoint DecodeFirst(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  // The sequence's length, the lead byte's bits of the value, and the smallest value of that
  // length (below it the form is overlong).
  struct Form {
    size_t length;
    char32_t value;
    char32_t least;
  };
  Form form{};
  if ((lead & 0xE0) == 0xC0) {
    form = {2, char32_t{lead} & 0x1F, 0x80};
  } else if ((lead & 0xF0) == 0xE0) {
    form = {3, char32_t{lead} & 0x0F, 0x800};
  } else if ((lead & 0xF8) == 0xF0) {
    form = {4, char32_t{lead} & 0x07, 0x10000};
  } else {
    return {};
  }
  auto [length, value, least] = form;
  if (text.size() < length) return {};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

bool IsEscaped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
  out += buffer;
}

}  // namespace

std::string VisibleText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    CodePoint c = DecodeFirst(utf8.substr(i));
    if (c.length == 0) {
      AppendByteEscape(out, static_cast<unsigned char>(utf8[i]));
      ++i;
      continue;
    }
    if (!IsEscaped(c.value)) {
      out.append(utf8.substr(i, c.length));
    } else if (c.value < 0x80) {
      AppendByteEscape(out, static_cast<unsigned char>(c.value));
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c.value));
      out += buffer;
    }
    i += c.length;
  }
  return out;
}
