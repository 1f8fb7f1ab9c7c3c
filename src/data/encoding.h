// Encoding numbers of a variant's bytes: UTF-8, UTF-16 and the single-byte character sets,
// which carry MySQL's names. Every number not listed here is read as latin1 (ISO-8859-1).
#pragma once

#include <cstdint>

namespace zel {

enum ZelEncoding : uint32_t {
  kEncodingUtf8 = 1,
  // The system ANSI code page. Here it is Windows-1252, in every direction.
  kEncodingAnsi = 2,
  kEncodingLatin2 = 3,    // ISO-8859-2
  kEncodingLatin5 = 4,    // ISO-8859-9
  kEncodingLatin7 = 5,    // ISO-8859-13
  kEncodingArmscii8 = 6,  // ARMSCII-8
  // US-ASCII: bytes 0 to 126 are themselves, 127 to 255 have no character. Also the tag of
  // binary data and of the texts that the number and date setters make.
  kEncodingAscii = 7,
  kEncodingCp1250 = 8,
  kEncodingCp1251 = 9,
  kEncodingCp1256 = 10,
  kEncodingCp1257 = 11,
  kEncodingCp850 = 12,
  kEncodingCp852 = 13,
  kEncodingCp866 = 14,
  kEncodingDec8 = 15,     // DEC Multinational
  kEncodingGeostd8 = 16,  // Georgian GEOSTD8
  kEncodingGreek = 17,    // ISO-8859-7
  kEncodingHebrew = 18,   // ISO-8859-8
  kEncodingHp8 = 19,      // HP Roman-8
  kEncodingKeybcs2 = 20,  // Kamenicky
  kEncodingKoi8r = 21,
  kEncodingKoi8u = 22,     // read with the KOI8-R table
  kEncodingMacce = 23,     // Mac Central European
  kEncodingMacroman = 24,  // Mac Roman
  kEncodingSwe7 = 25,      // 7-bit Swedish; bytes 128 to 255 have no character
  kEncodingTis620 = 26,    // TIS-620 as Windows code page 874
  kEncodingUtf16 = 1000,   // wide text in the machine's byte order
};

// True for every encoding stored one byte per character (all but UTF-8 and UTF-16).
inline bool IsSingleByteEncoding(uint32_t encoding) {
  return encoding != kEncodingUtf8 && encoding != kEncodingUtf16;
}

}  // namespace zel
