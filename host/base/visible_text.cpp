/*
 * Decodes the text one character at a time and either copies its bytes or writes an escape in
 * their place, so the output can outgrow the input.
 */
#include "host/base/visible_text.h"

#include <cstdio>

#include "platform/text.h"

namespace {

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
    char32_t c = 0;
    const size_t length = zel::DecodeUtf8(utf8, i, c);
    if (length == 0) {
      // Only this one byte is consumed, so decoding resumes at the very next one.
      AppendByteEscape(out, static_cast<unsigned char>(utf8[i]));
      ++i;
      continue;
    }
    if (!IsEscaped(c)) {
      out.append(utf8.substr(i, length));
    } else if (c < 0x80) {
      AppendByteEscape(out, static_cast<unsigned char>(c));
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
      out += buffer;
    }
    i += length;
  }
  return out;
}
