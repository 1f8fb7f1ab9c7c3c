/*
 * Looks names up in one sorted list of MySQL's character sets and gives the bytes a character may
 * need in each. IsMySQLCharacterSet ignores letter case, and CharacterSetProblem turns its answer
 * into the end of an error sentence. BytesPerCharacter works from its own comparisons, not the
 * list, so a set added to one is not known to the other.
 */
#include "host/mapping/character_set.h"

#include <algorithm>
#include <array>
#include <string>

#include "host/base/ascii_case.h"

namespace {

// The binary search needs this order, and lower case, since the searched name is lowered first.
constexpr std::array<std::string_view, 42> kCharacterSets = {
    "armscii8", "ascii",   "big5",     "binary", "cp1250",  "cp1251",  "cp1256",
    "cp1257",   "cp850",   "cp852",    "cp866",  "cp932",   "dec8",    "eucjpms",
    "euckr",    "gb18030", "gb2312",   "gbk",    "geostd8", "greek",   "hebrew",
    "hp8",      "keybcs2", "koi8r",    "koi8u",  "latin1",  "latin2",  "latin5",
    "latin7",   "macce",   "macroman", "sjis",   "swe7",    "tis620",  "ucs2",
    "ujis",     "utf16",   "utf16le",  "utf32",  "utf8",    "utf8mb3", "utf8mb4",
};

// A name put in the wrong place stops the build instead of making lookups miss.
static_assert(std::is_sorted(kCharacterSets.begin(), kCharacterSets.end()));

}  // namespace

std::span<const std::string_view> MySQLCharacterSets() { return kCharacterSets; }

bool IsMySQLCharacterSet(std::string_view name) {
  // The longest name has 8 letters: longer texts are not looked at further.
  if (name.empty() || name.size() > 8) return false;
  return std::binary_search(kCharacterSets.begin(), kCharacterSets.end(), AsciiLower(name));
}

std::string CharacterSetProblem(std::string_view name) {
  if (IsMySQLCharacterSet(name)) return {};
  return "is not a character set that MySQL knows (such as utf8mb4, latin1 or ascii)";
}

// Sets not named here, gbk and sjis among them, count as 4 as well. Too high a figure only makes
// the planned lengths and prefixes shorter.
int BytesPerCharacter(std::string_view charset) {
  std::string c = AsciiUpper(charset);
  if (c == "UTF8" || c == "UTF8MB3") return 3;
  if (c == "UCS2") return 2;
  if (c == "LATIN1" || c == "ASCII" || c == "BINARY" || c == "LATIN2" || c == "CP1250" ||
      c == "CP1251" || c == "CP1256" || c == "CP1257" || c == "GREEK" || c == "HEBREW" ||
      c == "KOI8R" || c == "KOI8U" || c == "ARMSCII8" || c == "SWE7" || c == "DEC8" || c == "HP8" ||
      c == "LATIN5" || c == "LATIN7" || c == "CP850" || c == "CP852" || c == "CP866" ||
      c == "KEYBCS2" || c == "MACCE" || c == "MACROMAN" || c == "TIS620" || c == "GEOSTD8") {
    return 1;
  }
  return 4;
}
