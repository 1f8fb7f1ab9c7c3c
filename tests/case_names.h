// Names of the cases of parameterised tests, made from their texts. GoogleTest takes a case
// name only of ASCII letters, digits and underscores, and each name once per instantiation.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace zel::test {

// `text` with each run of characters other than ASCII letters and digits made one
// underscore, none at either end: "int(11) unsigned" gives "int_11_unsigned". An empty text
// gives "empty", a text without letters or digits "blank".
inline std::string CaseName(std::string_view text) {
  if (text.empty()) return "empty";
  std::string name;
  bool gap = false;
  for (char c : text) {
    const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name.empty() ? "blank" : name;
}
inline std::string CaseName(ZelStringView text) { return CaseName(zel::ToUtf8(text)); }

// For texts that differ in their punctuation and blanks alone: every character other than an
// ASCII letter or digit is spelled out ("plus", "minus", "point", "comma", "colon", "slash",
// "blank", "tab", or "u" and its hexadecimal code), so "-1.5" gives "minus_1_point_5" and
// " 1" gives "blank_1".
inline std::string SpelledCaseName(ZelStringView text) {
  if (text.empty()) return "empty";
  std::string name;
  bool word = false;  // the name ends in letters or digits of the text
  for (char16_t c : text) {
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
      if (!name.empty() && !word) name += '_';
      name += static_cast<char>(c);
      word = true;
      continue;
    }
    std::string spelled;
    switch (c) {
      case u'+':
        spelled = "plus";
        break;
      case u'-':
        spelled = "minus";
        break;
      case u'.':
        spelled = "point";
        break;
      case u',':
        spelled = "comma";
        break;
      case u':':
        spelled = "colon";
        break;
      case u'/':
        spelled = "slash";
        break;
      case u' ':
        spelled = "blank";
        break;
      case u'\t':
        spelled = "tab";
        break;
      default: {
        char code[8];
        std::snprintf(code, sizeof code, "u%04X", static_cast<unsigned>(c));
        spelled = code;
      }
    }
    if (!name.empty()) name += '_';
    name += spelled;
    word = false;
  }
  return name;
}

}  // namespace zel::test
