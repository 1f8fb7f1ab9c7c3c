// The HTML check of the pages: Debian's tidy (`tidy -q -e`), which reads the page and reports
// what is wrong with it without writing it out.
#pragma once

#include <string>

namespace zel_e2e {

struct HtmlCheck {
  // False when tidy is not installed (the caller skips then).
  bool ran = false;
  // tidy's exit status: 0 nothing to say, 1 warnings, 2 errors.
  int exit_code = -1;
  // tidy's messages, one per line.
  std::string messages;

  // The pages must draw no message at all: tidy 5 is lenient with HTML5 (it takes omitted end
  // tags and inline scripts without a word), so each warning it gives names a real fault, such
  // as a misnested or unclosed element, an unescaped "<" or "&" that starts markup, or a
  // missing title or doctype.
  bool Valid() const { return ran && exit_code == 0 && messages.empty(); }
};

// Whether tidy can be run.
bool HaveTidy();
// Checks the page with tidy.
HtmlCheck CheckHtml(const std::string& html);

}  // namespace zel_e2e
