// Reading the HTML of a page as a person and a browser read it: character references decoded,
// the attributes of a tag, and the text that shows (what is left of the body without its tags,
// scripts and styles).
#pragma once

#include <map>
#include <string>

namespace zel_e2e {

// The text with its character references (&amp; &lt; &gt; &quot; &apos; &#39; &nbsp; &#NN;
// &#xHH;) replaced by the characters, in UTF-8. Others stay as they are.
std::string DecodedHtml(const std::string& text);

// The attributes of the start tag that begins at `tag` ("<form id=a ...>"), names in lower case,
// values decoded; an attribute without a value maps to "". Sets `end` to the position after the
// tag's ">" (npos when the tag does not end).
std::map<std::string, std::string> TagAttributes(const std::string& html, size_t tag, size_t& end);

// The text a person sees in the page: the body's text without tags, script and style elements,
// character references decoded, each run of white space as one blank.
std::string VisibleText(const std::string& html);

}  // namespace zel_e2e
