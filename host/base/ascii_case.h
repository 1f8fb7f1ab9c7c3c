// ASCII letter case, as SQLite compares names and keywords and as the host writes keywords:
// only A-Z and a-z change; every other byte, UTF-8 sequences among them, stays as it is.
#pragma once

#include <string>
#include <string_view>

char AsciiUpper(char c);
char AsciiLower(char c);
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
// Equal when A-Z and a-z are taken as one.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);
