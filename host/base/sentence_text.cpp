/*
 * Turns names and failures into pieces of message text; names and library texts go through
 * VisibleText before quotes are added or the ending is trimmed.
 */
#include "host/base/sentence_text.h"

#include <cstring>

#include "host/base/ascii_case.h"
#include "host/base/visible_text.h"

std::string Quoted(std::string_view text) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string(...).
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += VisibleText(text);
  out += '"';
  return out;
}

std::string Quoted(const ZelString& text) { return Quoted(zel::ToUtf8(text)); }

// strerror may reuse its buffer, so the text is copied into a string at once.
std::string ErrnoReason(int error) { return std::strerror(error); }

std::string LibraryReason(const CZelException& error) {
  std::string text = VisibleText(zel::ToUtf8(error.GetErrString()));
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  // Text of only full stops and spaces, such as "..", is empty by now; returning here also keeps
  // text[0] valid.
  if (text.empty()) return "error " + std::to_string(error.GetErrNumber());
  text[0] = AsciiLower(text[0]);
  return text;
}

std::string JoinLines(const std::vector<std::string>& sentences) {
  std::string text;
  for (const auto& sentence : sentences) {
    if (!text.empty()) text += '\n';
    text += sentence;
  }
  return text;
}
