/*
 * Implements the shared operations on UTF-16 text: template filling, case folding, searching,
 * trimming and conversion to and from bytes. The comparisons and the caseless search all rest on
 * the single-character ToUpper, so a change there alters them together. FromUtf8 and IsValidUtf8
 * both rely on DecodeUtf8 to judge a sequence; the first substitutes what it rejects, the second
 * stops there. Results are new strings, and the inputs are left as they were.
 */
#include "platform/text.h"

namespace zel {

ZelString FormatArg::Text() const {
  if (const auto* text = std::get_if<ZelString>(&value_)) return *text;
  return ToText(std::get<int64_t>(value_));
}

ZelString Format(ZelStringView templ, std::initializer_list<FormatArg> args) {
  ZelString out;
  out.reserve(templ.size() + 16 * args.size());
  auto next = args.begin();
  for (size_t i = 0; i < templ.size(); ++i) {
    char16_t c = templ[i];
    // A "%" at the very end has no directive and is copied as it stands.
    if (c == u'%' && i + 1 < templ.size()) {
      char16_t directive = templ[i + 1];
      // The letter is not matched against the kind of argument: "%d of %s%%" with 3 and "ten"
      // gives "3 of ten%". Surplus arguments are ignored.
      if (directive == u's' || directive == u'd') {
        if (next != args.end()) {
          // Inserted text goes straight to the output and is not scanned, so a "%s" inside an
          // argument stays literal.
          out += next->Text();
          ++next;
        }
        ++i;
        continue;
      }
      if (directive == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

char16_t ToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  // Latin-1 lower-case letters lie 32 above their capitals; 0xF7 is the division sign. 0xDF and
  // 0xFF stay, having no capital within Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // 0xD7, the multiplication sign, sits among the capitals but is no letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

ZelString ToUpper(ZelStringView text) {
  ZelString out(text);
  for (auto& c : out) c = ToUpper(c);
  return out;
}

ZelString ToLower(ZelStringView text) {
  ZelString out(text);
  for (auto& c : out) c = ToLower(c);
  return out;
}

bool EqualsNoCase(ZelStringView a, ZelStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToUpper(a[i]) != ToUpper(b[i])) return false;
  }
  return true;
}

int CompareNoCase(ZelStringView a, ZelStringView b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Folding upwards decides the order of characters between the two cases: "_" (0x5F) sorts
    // after every ASCII letter, not before the small ones.
    char16_t x = ToUpper(a[i]);
    char16_t y = ToUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

size_t FindNoCase(ZelStringView text, ZelStringView needle) {
  if (needle.empty()) return 0;
  if (needle.size() > text.size()) return ZelString::npos;
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (EqualsNoCase(text.substr(i, needle.size()), needle)) return i;
  }
  return ZelString::npos;
}

bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

ZelString TrimLeft(ZelStringView text) {
  size_t b = 0;
  while (b < text.size() && IsSpace(text[b])) ++b;
  return ZelString(text.substr(b));
}

ZelString TrimRight(ZelStringView text) {
  size_t e = text.size();
  while (e > 0 && IsSpace(text[e - 1])) --e;
  return ZelString(text.substr(0, e));
}

ZelString Trim(ZelStringView text) { return TrimLeft(TrimRight(text)); }

ZelString ReplaceAll(ZelStringView text, ZelStringView from, ZelStringView to) {
  // An empty pattern would match at each position without advancing, and the loop would not end.
  if (from.empty()) return ZelString(text);
  ZelString out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(from, pos);
    if (hit == ZelStringView::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search resumes behind the match and never sees the replacement: "aaa" with "aa" replaced
    // by "a" gives "aa".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

bool ContainsAnyOf(ZelStringView text, ZelStringView set) {
  if (set.empty()) return false;
  return text.find_first_of(set) != ZelStringView::npos;
}

namespace {

// Expects a code point up to U+10FFFF that is no surrogate, as ToUtf8 ensures. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string ToUtf8(ZelStringView text) {
  std::string out;
  // Three bytes per unit is the worst case, since a surrogate pair needs four for its two units.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

ZelString FromUtf8(std::string_view bytes) {
  ZelString out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    size_t len = DecodeUtf8(bytes, i, cp);
    if (len == 0) {
      out += u'\uFFFD';
      // Only one byte is skipped, so decoding picks up again at the next valid start; a cut
      // sequence E2 82 yields two U+FFFD.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len;
  char32_t min;
  // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes, and F5 upwards
  // would exceed U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end is refused before its missing bytes are read.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // E0 80 80 has the right shape but decodes to 0, below the 0x800 that needs three bytes. On such
  // a refusal cp has already been overwritten.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    size_t len = DecodeUtf8(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

ZelString FromAscii(std::string_view ascii) {
  ZelString out;
  out.reserve(ascii.size());
  // Going through unsigned char keeps a byte such as 0xE9 from being sign-extended to 0xFFE9 where
  // char is signed.
  for (char c : ascii) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

std::string ToAscii(ZelStringView text) {
  std::string out;
  out.reserve(text.size());
  // Works per UTF-16 unit, so a surrogate pair becomes two question marks.
  for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

ZelString ToText(int64_t number) { return FromAscii(std::to_string(number)); }

int64_t LeadingInteger(ZelStringView text) {
  // The two pointers select the template overload, which does the parsing.
  return LeadingInteger(text.data(), text.data() + text.size());
}

}  // namespace zel
