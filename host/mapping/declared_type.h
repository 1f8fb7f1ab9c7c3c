// A column's declared type read the way SQLite and MySQL users write them ("INTEGER",
// "VARCHAR(40)", "DECIMAL(10,2) UNSIGNED", "UNSIGNED BIG INT", "JSON"): its family, size
// rank, length and scale. A type that names no known word falls back on SQLite's affinity.
#pragma once

#include <string>
#include <string_view>

// What a declared type asks for.
enum class ZelTypeFamily {
  kInteger,
  kBool,
  kYear,
  kDecimal,  // DECIMAL(p[,s]) with a precision
  kNumeric,  // NUMERIC or DECIMAL without a precision
  kReal,
  kDate,
  kDateTime,
  kTime,
  kChar,      // CHAR(n), VARCHAR(n) and kin, or without length
  kTextWord,  // TINYTEXT, TEXT, MEDIUMTEXT, LONGTEXT, CLOB
  kBinary,    // BINARY(n), VARBINARY(n)
  kBlobWord,  // TINYBLOB, BLOB, MEDIUMBLOB, LONGBLOB
  kNone,      // no declared type
  kOther,     // any other word (JSON, UUID, ...): decided by the values
};

struct ZelDeclaredType {
  std::string text;  // upper case
  ZelTypeFamily family = ZelTypeFamily::kNone;
  int rank = 0;    // integers: 0 TINYINT to 4 BIGINT; text and blob words: 0 TINY to 3 LONG
  int length = 0;  // the first number in parentheses, 0 if none
  int scale = 0;
  bool is_unsigned = false;
};

// Reads `declared_type` (UTF-8, trimmed here; a type of blanks only is no type). Lengths are
// capped at 1,000,000,000; a DECIMAL precision is brought within 1 to 65, its scale within 0
// to 30 and the precision.
ZelDeclaredType ParseDeclaredType(std::string_view declared_type);
