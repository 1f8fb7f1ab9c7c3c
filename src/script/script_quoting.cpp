#include "script/script_quoting.h"

namespace zel {

ZelString PhpString(ZelStringView text) {
  ZelString out;
  out.reserve(text.size() + text.size() / 8);
  // Both passes at once: a backslash becomes two, an apostrophe gets one before it. The
  // inserted backslashes are not escaped again, exactly as in the two passes.
  for (char16_t c : text) {
    if (c == u'\\') {
      out += u"\\\\";
    } else if (c == u'\'') {
      out += u"\\'";
    } else {
      out += c;
    }
  }
  return out;
}

bool IsPlainIdentifier(ZelStringView name) {
  bool all_digits = true;
  for (char16_t c : name) {
    bool digit = c >= u'0' && c <= u'9';
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!digit && !letter && c != u'_' && c != u'$') return false;
    if (!digit) all_digits = false;
  }
  return !name.empty() && !all_digits;
}

ZelString BackquoteIdentifier(ZelStringView name) {
  ZelString out;
  out.reserve(name.size() + 2);
  out += u'`';
  for (char16_t c : name) {
    if (c == u'`') out += u'`';
    out += c;
  }
  out += u'`';
  return out;
}

ZelString QuoteIdentifier(ZelStringView name, int backquotes) {
  if (backquotes == 0 && IsPlainIdentifier(name)) return ZelString(name);
  return BackquoteIdentifier(name);
}

ZelString CommentValue(ZelStringView value) {
  ZelString out;
  out.reserve(value.size());
  for (char16_t c : value) out += (c == u'\r' || c == u'\n') ? u' ' : c;
  return ReplaceAll(out, u"?>", u"? >");
}

ZelString SubstituteLineFeed(ZelStringView templ, ZelStringView line_feed) {
  return ReplaceAll(templ, u"\\n", line_feed);
}

}  // namespace zel
