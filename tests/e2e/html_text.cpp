/*
 * Reads HTML by moving an index forward through the text, without a parse tree. VisibleText drops
 * comments, scripts and styles, lets TagAttributes find where each other tag ends, and only then
 * decodes and collapses the text that is left. Attribute values pass through the same DecodedHtml.
 * Where a closing mark is missing, the scan takes the rest of the page as belonging to the
 * unfinished piece.
 */
#include "e2e/html_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace zel_e2e {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The first byte's high bits tell the length, and each later byte carries six bits under 0x80.
// 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. The caller keeps the code at or below
// 0x10FFFF, so four bytes are enough.
std::string Utf8(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// Only these ASCII characters count as white space, so a decoded &nbsp; (C2 A0) survives the
// collapsing in VisibleText.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The position after the element that starts at `at` with tag `name` (script, style): after its
// end tag, or the end of the page.
size_t AfterRawElement(const std::string& lower_html, size_t at, const std::string& name) {
  const size_t close = lower_html.find("</" + name, at);
  if (close == std::string::npos) return lower_html.size();
  const size_t end = lower_html.find('>', close);
  return end == std::string::npos ? lower_html.size() : end + 1;
}

}  // namespace

std::string DecodedHtml(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string::npos;
    // The ";" may stand at most ten characters after the "&"; in "&#x10FFFF;" it stands at nine.
    // An "&" further from any ";" is plain text.
    if (semicolon == std::string::npos || semicolon - i > 10) {
      out += text[i++];
      continue;
    }
    const std::string name = text.substr(i + 1, semicolon - i - 1);
    std::string decoded;
    if (name == "amp") {
      decoded = "&";
    } else if (name == "lt") {
      decoded = "<";
    } else if (name == "gt") {
      decoded = ">";
    } else if (name == "quot") {
      decoded = "\"";
    } else if (name == "apos") {
      decoded = "'";
    } else if (name == "nbsp") {
      decoded = "\xC2\xA0";
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits = name.substr(hex ? 2 : 1);
      char* end = nullptr;
      const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The end pointer must reach the terminator, which rejects digits with a tail such as "12a".
      // Zero is refused too, as is anything above the last Unicode code point.
      if (!digits.empty() && *end == '\0' && code > 0 && code <= 0x10FFFF) {
        decoded = Utf8(static_cast<uint32_t>(code));
      }
    }
    if (decoded.empty()) {
      // Only the "&" is copied and the scan goes on right behind it, so a reference inside the
      // rejected stretch is still found: "&x&lt;" gives "&x<".
      out += text[i++];
      continue;
    }
    out += decoded;
    // The scan jumps past the reference and does not read its result again: "&amp;lt;" gives
    // "&lt;", not "<".
    i = semicolon + 1;
  }
  return out;
}

std::map<std::string, std::string> TagAttributes(const std::string& html, size_t tag, size_t& end) {
  std::map<std::string, std::string> attributes;
  size_t i = tag + 1;
  while (i < html.size() && !IsSpace(html[i]) && html[i] != '>' && html[i] != '/') ++i;
  for (;;) {
    while (i < html.size() && (IsSpace(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) {
      end = std::string::npos;
      return attributes;
    }
    if (html[i] == '>') {
      end = i + 1;
      return attributes;
    }
    const size_t name_start = i;
    while (i < html.size() && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>' &&
           html[i] != '/') {
      ++i;
    }
    const std::string name = Lower(html.substr(name_start, i - name_start));
    while (i < html.size() && IsSpace(html[i])) ++i;
    std::string value;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && IsSpace(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        // Only the same kind of quote closes the value, so it may hold ">" or the other quote.
        // With no closing quote the value runs to the end, and i lands beyond the text, which the
        // bounds checks take as its end.
        const size_t close = html.find(html[i], i + 1);
        const size_t stop = close == std::string::npos ? html.size() : close;
        value = html.substr(i + 1, stop - i - 1);
        i = stop + 1;
      } else {
        // An unquoted value stops at white space or ">" but not at "/", so a path stays whole.
        const size_t value_start = i;
        while (i < html.size() && !IsSpace(html[i]) && html[i] != '>') ++i;
        value = html.substr(value_start, i - value_start);
      }
    }
    // emplace leaves an existing entry alone, so the first of two attributes with the same name
    // wins, as in browsers.
    attributes.emplace(name, DecodedHtml(value));
  }
}

std::string VisibleText(const std::string& html) {
  const std::string lower = Lower(html);
  size_t start = lower.find("<body");
  start = start == std::string::npos ? 0 : lower.find('>', start);
  start = start == std::string::npos ? html.size() : start + 1;
  std::string text;
  for (size_t i = start; i < html.size();) {
    if (html[i] != '<') {
      const size_t next = html.find('<', i);
      text += html.substr(i, next == std::string::npos ? std::string::npos : next - i);
      i = next == std::string::npos ? html.size() : next;
      continue;
    }
    if (lower.compare(i, 4, "<!--") == 0) {
      const size_t close = html.find("-->", i);
      i = close == std::string::npos ? html.size() : close + 3;
      continue;
    }
    bool raw = false;
    for (const char* name : {"script", "style"}) {
      const std::string open = std::string("<") + name;
      if (lower.compare(i, open.size(), open) == 0 &&
          (i + open.size() >= lower.size() || IsSpace(lower[i + open.size()]) ||
           lower[i + open.size()] == '>')) {
        // A script can hold "<" and ">" that are no tags, so its content is passed over without
        // being scanned.
        i = AfterRawElement(lower, i, name);
        raw = true;
        break;
      }
    }
    if (raw) continue;
    size_t end = 0;
    // Called only for the end position: a ">" inside a quoted attribute value does not end the
    // tag.
    TagAttributes(html, i, end);
    i = end == std::string::npos ? html.size() : end;
    text += ' ';  // a tag separates words (a cell, a line, a paragraph)
  }
  // Decoding waits until the tags are gone; otherwise "&lt;b&gt;" would turn into "<b>" and be
  // dropped as a tag.
  const std::string decoded = DecodedHtml(text);
  std::string collapsed;
  for (char c : decoded) {
    if (IsSpace(c)) {
      // A blank is added only after a character other than a blank, which also drops leading white
      // space; at most one trailing blank is left to remove below.
      if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
    } else {
      collapsed += c;
    }
  }
  if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return collapsed;
}

}  // namespace zel_e2e
