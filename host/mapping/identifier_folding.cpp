/*
 * Decides when two names are one for the server. Each name is folded character by character
 * through a sorted table, and the fold is the key under which a namespace remembers its first
 * claimant; the spellings as written only choose the error sentence.
 */
#include "host/mapping/identifier_folding.h"

#include <algorithm>
#include <iterator>

#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"
#include "host/mapping/identifier_fold_table.h"

char32_t FoldIdentifierCharacter(char32_t c) {
  if (c > 0xFFFF) return c;
  const ZelIdentifierFold* end = kIdentifierFolds + kIdentifierFoldCount;
  const ZelIdentifierFold* found = std::lower_bound(
      kIdentifierFolds, end, c,
      [](const ZelIdentifierFold& fold, char32_t wanted) { return fold.from < wanted; });
  // lower_bound stops at the first entry not below c, which may belong to a later character, hence
  // the equality check.
  return found != end && found->from == c ? found->to : c;
}

ZelString FoldIdentifier(ZelStringView name) {
  ZelString folded(name);
  for (char16_t& unit : folded) {
    // Surrogates (characters beyond U+FFFF) stay as they are.
    if (unit < 0xD800 || unit > 0xDFFF) unit = static_cast<char16_t>(FoldIdentifierCharacter(unit));
  }
  return folded;
}

std::string FoldIdentifier(std::string_view utf8) {
  if (!zel::IsValidUtf8(utf8)) return std::string(utf8);
  return zel::ToUtf8(FoldIdentifier(ZelStringView(zel::FromUtf8(utf8))));
}

std::string CZelIdentifierSpace::Claim(std::string_view name, const std::string& what) {
  // emplace keeps an existing entry, so a third clashing name is also reported against the first.
  auto [it, fresh] = taken_.emplace(FoldIdentifier(name), Taken{std::string(name), what});
  if (fresh) return {};
  std::string second = what;
  // The second description stands mid-sentence: "The column" becomes "the column".
  if (!second.empty()) second[0] = AsciiLower(second[0]);
  if (it->second.name == name) {
    return it->second.what + " and " + second + " are both written as " + Quoted(name) + ".";
  }
  return it->second.what + " and " + second + " are written as " + Quoted(it->second.name) +
         " and " + Quoted(name) +
         ", which MySQL takes as one name: it compares names without letter case.";
}
