// SQLite's NOCASE collating sequence on MySQL. NOCASE compares texts with the letters A to Z
// folded to one case; MySQL has no collation of exactly that rule, and the nearest that every
// server planned for has is the general one of the Unicode character sets, which folds letters
// beyond ASCII too, ignores accents and trailing blanks (general_ci_collation.h). A column
// declared COLLATE NOCASE is written with it, so that lookups by name keep finding rows in any
// letter case; where two values of a unique key would be one under it, the key's columns
// compare by their bytes instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/mapping/mapped_column.h"
#include "host/source/sqlite_source.h"

// Whether SQLite compares the column by NOCASE (its declared collating sequence).
bool IsNoCaseColumn(const ZelSourceColumn& column);

// The collation that keeps NOCASE for tables in `charset`, the same on every server planned
// for (MySQL 5.5.3 and MariaDB 5.5 and later have it): "utf8mb4_general_ci" for utf8mb4,
// "utf8_general_ci" and "utf8mb3_general_ci" for utf8 and utf8mb3. Empty for the other
// character sets, whose case rules are not planned for.
std::string NoCaseCollation(std::string_view charset);

// The sentence for a NOCASE column written with `collation`; `what` names the column
// ("The column \"a\" of the table \"t\"") and `servers` the servers planned for.
std::string NoCaseSentence(const std::string& what, const std::string& collation,
                           const std::string& servers);

// Makes a text column that was written with the NOCASE collation compare by its bytes: the
// binary collation of the character set of `options`, or, when a value ends with a blank (which
// the binary collation ignores as well), the binary type of the bytes its characters may take
// (and its values at least), whose indexes cover as many bytes as one index column takes on the
// oldest servers planned for. A text default that a binary type cannot carry is dropped; `what`
// names the column in that warning.
void UseBinaryComparison(ZelMappedColumn& column, bool trailing_blank,
                         const ZelMappingOptions& options, const std::string& what,
                         std::vector<std::string>& warnings);
