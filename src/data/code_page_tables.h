// The byte-to-Unicode tables of the single-byte character sets. The tables themselves are
// data, generated into code_page_tables.cpp by scripts/gen-code-pages.
#pragma once

#include <cstdint>

namespace zel {

// The table of a single-byte encoding (see data/encoding.h): for each byte value 0 to 255
// the UTF-16 code unit of its character, or 0 for a byte without a character. Any number
// without a table of its own (1 and 1000 included) gives the latin1 (ISO-8859-1) table.
// The tables are static and never change.
const char16_t* ByteToUnicodeTable(uint32_t encoding);

}  // namespace zel
