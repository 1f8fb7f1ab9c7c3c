// What the mapping needs to know of a MySQL character set: the bytes a character may take,
// which decide VARCHAR lengths, index prefixes and the row size.
#pragma once

#include <string_view>

// Bytes per character of a MySQL character set (4 for unknown ones).
int BytesPerCharacter(std::string_view charset);
