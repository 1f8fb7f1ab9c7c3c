// The names that MySQL takes for tables, columns, indexes and views.
#pragma once

#include <string>
#include <string_view>

// An error sentence when MySQL cannot take `name` as the name of a table, column, index or view
// (`kind`, e.g. "column"; `owner` names the table, may be empty): empty, longer than 64
// characters, ending with a blank, or holding U+0000 or a character beyond U+FFFF. Empty when
// the name is fine.
std::string CheckMySQLName(std::string_view name, std::string_view kind, std::string_view owner);
