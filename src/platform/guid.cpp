/*
 * Fills 16 bytes from the kernel's random source, stamps the version and variant bits and spells
 * them out in hexadecimal.
 */
#include "platform/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace zel {

bool NewGuidText(ZelString& out) {
  uint8_t b[16];
  size_t got = 0;
  while (got < sizeof b) {
    // May deliver fewer bytes than asked, so the loop requests the remainder.
    ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant 1
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  ZelString text;
  text.reserve(38);
  text += u'{';
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
    text += kHex[b[i] >> 4];
    text += kHex[b[i] & 0x0F];
  }
  text += u'}';
  out = std::move(text);
  return true;
}

}  // namespace zel
