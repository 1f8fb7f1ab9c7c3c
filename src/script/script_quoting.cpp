/*
 * Turns raw text into forms that can stand in a PHP string, an SQL statement or a PHP comment
 * line. The functions keep no state and share only the sorted word table, so they can be called in
 * any order, but the rules nest: a name is quoted for SQL first, and the statement holding it then
 * passes through the PHP string rule. Whether a name may stay bare is decided by its characters,
 * by how a lexer would read its leading digits, and by a lookup in the word table.
 */
#include "script/script_quoting.h"

#include <algorithm>
#include <string_view>

#include "data/utf8_literal.h"

namespace zel {

namespace {

// Reserved words of MySQL and MariaDB: written bare they would change a statement, so the
// bare identifier form backquotes them. Upper case, in ascending order (binary search).
constexpr std::u16string_view kReservedWords[] = {
    u"ACCESSIBLE",
    u"ADD",
    u"ALL",
    u"ALTER",
    u"ANALYZE",
    u"AND",
    u"AS",
    u"ASC",
    u"ASENSITIVE",
    u"BEFORE",
    u"BETWEEN",
    u"BIGINT",
    u"BINARY",
    u"BLOB",
    u"BOTH",
    u"BY",
    u"CALL",
    u"CASCADE",
    u"CASE",
    u"CHANGE",
    u"CHAR",
    u"CHARACTER",
    u"CHECK",
    u"COLLATE",
    u"COLUMN",
    u"CONDITION",
    u"CONSTRAINT",
    u"CONTINUE",
    u"CONVERT",
    u"CREATE",
    u"CROSS",
    u"CUBE",
    u"CUME_DIST",
    u"CURRENT_DATE",
    u"CURRENT_ROLE",
    u"CURRENT_TIME",
    u"CURRENT_TIMESTAMP",
    u"CURRENT_USER",
    u"CURSOR",
    u"DATABASE",
    u"DATABASES",
    u"DAY_HOUR",
    u"DAY_MICROSECOND",
    u"DAY_MINUTE",
    u"DAY_SECOND",
    u"DEC",
    u"DECIMAL",
    u"DECLARE",
    u"DEFAULT",
    u"DELAYED",
    u"DELETE",
    u"DELETE_DOMAIN_ID",
    u"DENSE_RANK",
    u"DESC",
    u"DESCRIBE",
    u"DETERMINISTIC",
    u"DISTINCT",
    u"DISTINCTROW",
    u"DIV",
    u"DOUBLE",
    u"DO_DOMAIN_IDS",
    u"DROP",
    u"DUAL",
    u"EACH",
    u"ELSE",
    u"ELSEIF",
    u"EMPTY",
    u"ENCLOSED",
    u"ESCAPED",
    u"EXCEPT",
    u"EXISTS",
    u"EXIT",
    u"EXPLAIN",
    u"FALSE",
    u"FETCH",
    u"FIRST_VALUE",
    u"FLOAT",
    u"FLOAT4",
    u"FLOAT8",
    u"FOR",
    u"FORCE",
    u"FOREIGN",
    u"FROM",
    u"FULLTEXT",
    u"FUNCTION",
    u"GENERAL",
    u"GENERATED",
    u"GET",
    u"GRANT",
    u"GROUP",
    u"GROUPING",
    u"GROUPS",
    u"HAVING",
    u"HIGH_PRIORITY",
    u"HOUR_MICROSECOND",
    u"HOUR_MINUTE",
    u"HOUR_SECOND",
    u"IF",
    u"IGNORE",
    u"IGNORE_DOMAIN_IDS",
    u"IGNORE_SERVER_IDS",
    u"IN",
    u"INDEX",
    u"INFILE",
    u"INNER",
    u"INOUT",
    u"INSENSITIVE",
    u"INSERT",
    u"INT",
    u"INT1",
    u"INT2",
    u"INT3",
    u"INT4",
    u"INT8",
    u"INTEGER",
    u"INTERSECT",
    u"INTERVAL",
    u"INTO",
    u"IO_AFTER_GTIDS",
    u"IO_BEFORE_GTIDS",
    u"IS",
    u"ITERATE",
    u"JOIN",
    u"JSON_TABLE",
    u"KEY",
    u"KEYS",
    u"KILL",
    u"LAG",
    u"LAST_VALUE",
    u"LATERAL",
    u"LEAD",
    u"LEADING",
    u"LEAVE",
    u"LEFT",
    u"LIKE",
    u"LIMIT",
    u"LINEAR",
    u"LINES",
    u"LOAD",
    u"LOCALTIME",
    u"LOCALTIMESTAMP",
    u"LOCK",
    u"LONG",
    u"LONGBLOB",
    u"LONGTEXT",
    u"LOOP",
    u"LOW_PRIORITY",
    u"MASTER_BIND",
    u"MASTER_HEARTBEAT_PERIOD",
    u"MASTER_SSL_VERIFY_SERVER_CERT",
    u"MATCH",
    u"MAXVALUE",
    u"MEDIUMBLOB",
    u"MEDIUMINT",
    u"MEDIUMTEXT",
    u"MIDDLEINT",
    u"MINUTE_MICROSECOND",
    u"MINUTE_SECOND",
    u"MOD",
    u"MODIFIES",
    u"NATURAL",
    u"NOT",
    u"NO_WRITE_TO_BINLOG",
    u"NTH_VALUE",
    u"NTILE",
    u"NULL",
    u"NUMERIC",
    u"OF",
    u"OFFSET",
    u"ON",
    u"OPTIMIZE",
    u"OPTIMIZER_COSTS",
    u"OPTION",
    u"OPTIONALLY",
    u"OR",
    u"ORDER",
    u"OUT",
    u"OUTER",
    u"OUTFILE",
    u"OVER",
    u"PAGE_CHECKSUM",
    u"PARSE_VCOL_EXPR",
    u"PARTITION",
    u"PERCENT_RANK",
    u"POSITION",
    u"PRECISION",
    u"PRIMARY",
    u"PROCEDURE",
    u"PURGE",
    u"RANGE",
    u"RANK",
    u"READ",
    u"READS",
    u"READ_WRITE",
    u"REAL",
    u"RECURSIVE",
    u"REFERENCES",
    u"REF_SYSTEM_ID",
    u"REGEXP",
    u"RELEASE",
    u"RENAME",
    u"REPEAT",
    u"REPLACE",
    u"REQUIRE",
    u"RESIGNAL",
    u"RESTRICT",
    u"RETURN",
    u"RETURNING",
    u"REVOKE",
    u"RIGHT",
    u"RLIKE",
    u"ROW",
    u"ROWS",
    u"ROW_NUMBER",
    u"SCHEMA",
    u"SCHEMAS",
    u"SECOND_MICROSECOND",
    u"SELECT",
    u"SENSITIVE",
    u"SEPARATOR",
    u"SET",
    u"SHOW",
    u"SIGNAL",
    u"SLOW",
    u"SMALLINT",
    u"SPATIAL",
    u"SPECIFIC",
    u"SQL",
    u"SQLEXCEPTION",
    u"SQLSTATE",
    u"SQLWARNING",
    u"SQL_BIG_RESULT",
    u"SQL_CALC_FOUND_ROWS",
    u"SQL_SMALL_RESULT",
    u"SSL",
    u"STARTING",
    u"STATS_AUTO_RECALC",
    u"STATS_PERSISTENT",
    u"STATS_SAMPLE_PAGES",
    u"STORED",
    u"STRAIGHT_JOIN",
    u"SYSTEM",
    u"TABLE",
    u"TERMINATED",
    u"THEN",
    u"TINYBLOB",
    u"TINYINT",
    u"TINYTEXT",
    u"TO",
    u"TRAILING",
    u"TRIGGER",
    u"TRUE",
    u"UNDO",
    u"UNION",
    u"UNIQUE",
    u"UNLOCK",
    u"UNSIGNED",
    u"UPDATE",
    u"USAGE",
    u"USE",
    u"USING",
    u"UTC_DATE",
    u"UTC_TIME",
    u"UTC_TIMESTAMP",
    u"VALUES",
    u"VARBINARY",
    u"VARCHAR",
    u"VARCHARACTER",
    u"VARYING",
    u"VIRTUAL",
    u"WHEN",
    u"WHERE",
    u"WHILE",
    u"WINDOW",
    u"WITH",
    u"WRITE",
    u"XOR",
    u"YEAR_MONTH",
    u"ZEROFILL",
};

}  // namespace

// Returns only the escaped content; the caller writes the enclosing apostrophes. For example, it's
// becomes it\'s.
ZelString PhpString(ZelStringView text) {
  ZelString out;
  // Leaves room for one escape in eight characters; text with more escapes just makes the string
  // grow.
  out.reserve(text.size() + text.size() / 8);
  AppendPhpString(out, text);
  return out;
}

void AppendPhpString(ZelString& out, ZelStringView text) {
  // Both passes at once: a backslash becomes two, an apostrophe gets one before it. The
  // inserted backslashes are not escaped again, exactly as in the two passes.
  for (char16_t c : text) {
    // For example, the four characters a\'b become the six characters a\\\'b. Escaping apostrophes
    // first and doubling backslashes afterwards would also double the inserted backslash, and the
    // apostrophe would then end the PHP string.
    if (PhpEscapes(c)) out += u'\\';
    out += c;
  }
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// True when MySQL's lexer reads the start of `name` (made of letters, digits, "_" and "$") as a
// number: digits alone, digits with an exponent ("1e5", "2E3x": the number 2E3, then x), or a
// whole hexadecimal or binary literal ("0x10", "0b1"; "0x1g" is a name).
bool ReadsAsNumber(ZelStringView name) {
  // Ends up as the index of the first character that is not a digit; the two returns below make
  // sure it lies between 1 and the last index before it is used.
  size_t digits = 0;
  while (digits < name.size() && IsDigit(name[digits])) ++digits;
  if (digits == 0) return false;
  if (digits == name.size()) return true;
  const char16_t after = name[digits];
  // The exponent needs a digit directly after the letter, so "1e5" counts as a number while "1e"
  // and "1e_x" remain names.
  if ((after == u'e' || after == u'E') && digits + 1 < name.size() && IsDigit(name[digits + 1])) {
    return true;
  }
  // Exactly one leading zero is required, so "00x1" is a name. The size test matters because
  // all_of is true for an empty range: without it, a bare "0x" would count as a number.
  if (digits == 1 && name[0] == u'0' && name.size() > 2) {
    const ZelStringView rest = name.substr(2);
    if (after == u'x' || after == u'X') {
      return std::all_of(rest.begin(), rest.end(), IsHexDigit);
    }
    if (after == u'b' || after == u'B') {
      return std::all_of(rest.begin(), rest.end(),
                         [](char16_t c) { return c == u'0' || c == u'1'; });
    }
  }
  return false;
}

}  // namespace

// Letters outside ASCII fail the loop, so such names get backquotes. An empty name passes the loop
// untouched and is refused at the end. A leading digit alone does no harm: "1st" is plain, "1e5"
// is not.
bool IsPlainIdentifier(ZelStringView name) {
  for (char16_t c : name) {
    bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!IsDigit(c) && !letter && c != u'_' && c != u'$') return false;
  }
  return !name.empty() && !ReadsAsNumber(name);
}

// The search compares code units, and "_" sorts after the capital letters, which is why DOUBLE
// precedes DO_DOMAIN_IDS and READS precedes READ_WRITE. A word added out of this order can make
// lookups miss it or its neighbours.
bool IsReservedWord(ZelStringView name) {
  ZelString upper = ToUpper(name);
  return std::binary_search(std::begin(kReservedWords), std::end(kReservedWords),
                            std::u16string_view(upper));
}

// Expects the raw name: a`b becomes `a``b`, and a name that is already quoted would have its own
// backquotes doubled as part of the name.
ZelString BackquoteIdentifier(ZelStringView name) {
  ZelString out;
  out.reserve(name.size() + 2);
  out += u'`';
  for (char16_t c : name) {
    if (c == u'`') out += u'`';
    out += c;
  }
  out += u'`';
  return out;
}

ZelString QuoteIdentifier(ZelStringView name, int backquotes) {
  // With a zero flag, users stays bare, while order (reserved), 2024 (a number) and my table (a
  // blank) are backquoted.
  if (backquotes == 0 && IsPlainIdentifier(name) && !IsReservedWord(name)) return ZelString(name);
  return BackquoteIdentifier(name);
}

ZelString CommentValue(ZelStringView value) {
  ZelString out;
  out.reserve(value.size());
  // Characters are replaced one for one, so a carriage return and line feed pair leaves two
  // blanks.
  for (char16_t c : value) out += (c == u'\r' || c == u'\n') ? u' ' : c;
  return ReplaceAll(out, u"?>", u"? >");
}

// The C++ literal "\\n" is a backslash followed by the letter n; real line feeds already in the
// template pass through unchanged.
ZelString SubstituteLineFeed(ZelStringView templ, ZelStringView line_feed) {
  return ReplaceAll(templ, u"\\n", line_feed);
}

}  // namespace zel
