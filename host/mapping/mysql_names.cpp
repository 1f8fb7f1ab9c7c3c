/*
 * Checks a name against MySQL's rules one after another and returns the sentence for the first one
 * broken, or an empty string.
 */
#include "host/mapping/mysql_names.h"

#include "host/base/sentence_text.h"
#include "platform/text.h"

std::string CheckMySQLName(std::string_view name, std::string_view kind, std::string_view owner) {
  std::string subject = "The " + std::string(kind) + " " + Quoted(name) +
                        (owner.empty() ? "" : " of the table " + Quoted(owner));
  if (name.empty()) {
    return "A " + std::string(kind) + (owner.empty() ? "" : " of the table " + Quoted(owner)) +
           " has an empty name, which MySQL does not take.";
  }
  // Must come before the conversion, so that a surrogate found below can only stem from a
  // character beyond U+FFFF.
  if (!zel::IsValidUtf8(name)) return subject + " has a name that is not valid UTF-8.";
  ZelString wide = zel::FromUtf8(name);
  for (char16_t c : wide) {
    if (c == 0) return subject + " has a zero character in its name, which MySQL does not take.";
    if (c >= 0xD800 && c <= 0xDFFF) {
      return subject + " has a character beyond U+FFFF in its name, which MySQL does not take.";
    }
  }
  // No surrogates are left here, so each UTF-16 unit is one character; the name is not empty
  // either, so back() is valid.
  if (wide.size() > 64) return subject + " has a name longer than MySQL's 64 characters.";
  if (wide.back() == u' ')
    return subject + " has a name ending with a blank, which MySQL does not take.";
  return {};
}
