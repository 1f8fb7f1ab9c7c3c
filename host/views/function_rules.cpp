/*
 * Maps a call of a SQLite function to its MySQL counterpart through one constant table, searched
 * from top to bottom. The name and the number of arguments together choose the row, because some
 * names mean different things at different counts. The search also reports a name that exists only
 * with other counts, so a caller can tell a wrong call from an unknown function.
 */
#include "host/views/function_rules.h"

#include <cstdint>

namespace {

// No upper limit: every count passes the test against max_args.
constexpr size_t kAny = SIZE_MAX;

// Names must stand in upper case, as the search compares them exactly. Rows of one name need
// ranges that do not overlap, or the first would hide the later: MAX with one argument is the
// aggregate, with two or more it is GREATEST.
const ZelFunctionRule kFunctionRules[] = {
    {"ABS", 1, 1, "ABS", false},
    {"COALESCE", 2, kAny, "COALESCE", false},
    {"IFNULL", 2, 2, "IFNULL", false},
    {"NULLIF", 2, 2, "NULLIF", false},
    {"IIF", 3, 3, "IF", false},
    {"LENGTH", 1, 1, "CHAR_LENGTH", false},  // MySQL's LENGTH counts bytes
    {"LOWER", 1, 1, "LOWER", false},
    {"UPPER", 1, 1, "UPPER", false},
    {"TRIM", 1, 1, "TRIM", false},
    {"LTRIM", 1, 1, "LTRIM", false},
    {"RTRIM", 1, 1, "RTRIM", false},
    {"SUBSTR", 2, 3, "SUBSTRING", false},
    {"SUBSTRING", 2, 3, "SUBSTRING", false},
    {"REPLACE", 3, 3, "REPLACE", false},
    {"INSTR", 2, 2, "INSTR", false},
    {"ROUND", 1, 2, "ROUND", false},
    {"SIGN", 1, 1, "SIGN", false},
    {"CEIL", 1, 1, "CEILING", false},
    {"CEILING", 1, 1, "CEILING", false},
    {"FLOOR", 1, 1, "FLOOR", false},
    {"TRUNC", 1, 1, "TRUNCATE", false},  // with 0 decimals
    {"EXP", 1, 1, "EXP", false},
    {"LN", 1, 1, "LN", false},
    {"LOG", 1, 1, "LOG10", false},  // SQLite's log(x) is decimal, MySQL's natural
    {"LOG", 2, 2, "LOG", false},
    {"LOG10", 1, 1, "LOG10", false},
    {"LOG2", 1, 1, "LOG2", false},
    {"POW", 2, 2, "POWER", false},
    {"POWER", 2, 2, "POWER", false},
    {"SQRT", 1, 1, "SQRT", false},
    {"SIN", 1, 1, "SIN", false},
    {"COS", 1, 1, "COS", false},
    {"TAN", 1, 1, "TAN", false},
    {"ASIN", 1, 1, "ASIN", false},
    {"ACOS", 1, 1, "ACOS", false},
    {"ATAN", 1, 1, "ATAN", false},
    {"ATAN2", 2, 2, "ATAN2", false},
    {"PI", 0, 0, "PI", false},
    {"MOD", 2, 2, "MOD", false},
    {"DEGREES", 1, 1, "DEGREES", false},
    {"RADIANS", 1, 1, "RADIANS", false},
    {"COUNT", 0, 1, "COUNT", true},
    {"SUM", 1, 1, "SUM", true},
    {"AVG", 1, 1, "AVG", true},
    {"MAX", 1, 1, "MAX", true},
    {"MAX", 2, kAny, "GREATEST", false},
    {"MIN", 1, 1, "MIN", true},
    {"MIN", 2, kAny, "LEAST", false},
    {"GROUP_CONCAT", 1, 2, "GROUP_CONCAT", true},
    {"STRING_AGG", 2, 2, "GROUP_CONCAT", true},
};

}  // namespace

const ZelFunctionRule* FindFunctionRule(const std::string& name, size_t count, bool* known) {
  *known = false;
  for (const ZelFunctionRule& candidate : kFunctionRules) {
    if (name != candidate.sqlite) continue;
    *known = true;
    // The search goes on when the count does not fit: LOG with three arguments passes both LOG
    // rows and ends with null and `known` true.
    if (count >= candidate.min_args && count <= candidate.max_args) return &candidate;
  }
  return nullptr;
}
