#include "host/mapping/character_set.h"

#include <string>

#include "host/base/ascii_case.h"

int BytesPerCharacter(std::string_view charset) {
  std::string c = AsciiUpper(charset);
  if (c == "UTF8" || c == "UTF8MB3") return 3;
  if (c == "UCS2") return 2;
  if (c == "LATIN1" || c == "ASCII" || c == "BINARY" || c == "LATIN2" || c == "CP1250" ||
      c == "CP1251" || c == "CP1256" || c == "CP1257" || c == "GREEK" || c == "HEBREW" ||
      c == "KOI8R" || c == "KOI8U" || c == "ARMSCII8" || c == "SWE7" || c == "DEC8" ||
      c == "HP8" || c == "LATIN5" || c == "LATIN7" || c == "CP850" || c == "CP852" ||
      c == "CP866" || c == "KEYBCS2" || c == "MACCE" || c == "MACROMAN" || c == "TIS620" ||
      c == "GEOSTD8") {
    return 1;
  }
  return 4;
}
