// MySQL's character sets: which names MySQL knows (a name from outside goes into CREATE TABLE
// unquoted, so nothing else may pass), and the bytes a character may take, which decide
// VARCHAR lengths, index prefixes and the row size.
#pragma once

#include <span>
#include <string>
#include <string_view>

// The character sets of MySQL 8.0 and MariaDB 10.x (SHOW CHARACTER SET), lower case, in
// alphabetical order; "utf8" is MySQL's older name of utf8mb3.
std::span<const std::string_view> MySQLCharacterSets();

// True when `name` is one of MySQLCharacterSets(), ASCII letter case ignored.
bool IsMySQLCharacterSet(std::string_view name);

// Empty when `name` is a character set of MySQL; else why it is not, as the end of a sentence
// that names the value: "is not a character set that MySQL knows (such as utf8mb4, latin1 or
// ascii)".
std::string CharacterSetProblem(std::string_view name);

// Bytes per character of a MySQL character set (4 for unknown ones).
int BytesPerCharacter(std::string_view charset);
