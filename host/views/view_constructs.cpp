/*
 * Supplies the facts on which the expression rules rest: the table of constructs that can be
 * carried over, and the kind of value that a column holds on both engines. ValueOfField starts
 * from kOther and moves to a narrower kind where the MySQL type, and for some types the affinity
 * of the SQLite declared type and the collation, allow it. CZelSourceCollations stores just the
 * collations other than BINARY; its empty answer for the rest is what ValueOfField reads as
 * BINARY.
 */
#include "host/views/view_constructs.h"

#include "host/base/ascii_case.h"
#include "host/source/sqlite_affinity.h"
#include "mysqltypes/mysql_field_info.h"

namespace {

using C = ZelViewConstruct;

// The entries follow the order of the enumeration, which the compiler does not check, so a new
// enumerator needs its entry at the same place. Several entries may share one conversion case. The
// vector is filled during static initialisation, so initialisers in other source files cannot
// count on it.
const std::vector<ZelViewConstructEntry> kConstructs = {
    {C::kNumberComparison, "numbers compared with numbers (= <> < <= > >= IS BETWEEN IN)",
     "view_number_comparison"},
    {C::kTextComparison,
     "texts compared with texts, written on their bytes (CAST(... AS BINARY)): no letter case, "
     "accent or trailing blank ignored",
     "view_text_comparison"},
    {C::kDateComparison, "dates compared with dates of the same type", "view_date_comparison"},
    {C::kNullTest, "IS NULL and IS NOT NULL of any value", "view_number_comparison"},
    {C::kLogic, "AND, OR and NOT of numbers", "view_number_comparison"},
    {C::kIntegerArithmetic,
     "+, - and * of integers that 64 bits hold, UNSIGNED columns taken as signed first",
     "view_arithmetic"},
    {C::kWideIntegerArithmetic,
     "+, - and * of integers that may pass 64 bits, computed as DECIMAL (SQLite turns them into "
     "reals, MySQL would stop)",
     "view_integer_overflow"},
    {C::kNumberArithmetic, "+, - and * of numbers, to double precision", "view_arithmetic"},
    {C::kIntegerDivision, "/ of integers as DIV, but of a full BIGINT by a divisor that may be -1",
     "view_arithmetic"},
    {C::kRealDivision, "/ with a real operand, computed as doubles", "view_arithmetic"},
    {C::kRemainder, "% of numbers, each cut to an integer first as SQLite does", "view_arithmetic"},
    {C::kConcatenation, "|| of texts and integers, as CONCAT", "view_text_functions"},
    {C::kLike,
     "LIKE of texts: ASCII letters in either case, all others byte for byte (the subject's ASCII "
     "letters lowered by REPLACE, the pattern's at conversion, under the binary collation)",
     "view_like"},
    {C::kCaseChange, "lower() and upper() of ASCII letters only, by REPLACE", "view_case_change"},
    {C::kCase, "CASE, its WHEN values compared as above", "view_text_comparison"},
    {C::kCast, "CAST of numbers AS INTEGER and AS REAL, of texts and integers AS TEXT and AS BLOB",
     "view_cast"},
    {C::kOrderBy, "ORDER BY numbers and dates, and texts on their bytes", "view_order_group"},
    {C::kGroupBy,
     "GROUP BY numbers and dates, and texts on their bytes (the grouped text column is given as "
     "its bytes)",
     "view_order_group"},
    {C::kDistinct, "DISTINCT, texts on their bytes (given as their bytes)", "view_order_group"},
    {C::kAggregate,
     "count(), sum(), min() and max() of numbers, avg() as doubles, count(DISTINCT) of texts on "
     "their bytes",
     "view_aggregates"},
    {C::kNullFunctions, "coalesce(), ifnull(), nullif() and iif() of values of one kind",
     "view_text_functions"},
    {C::kTextFunctions,
     "length(), trim(), ltrim(), rtrim(), replace(), instr() of texts and integers, substr() "
     "from a positive literal position",
     "view_text_functions"},
    {C::kMathFunctions,
     "abs(), sign(), ceil(), floor(), trunc(), round() of integers, mod(), exp(), ln(), log(), "
     "log10(), log2(), pow(), sqrt(), the trigonometric functions, degrees(), radians(), pi(), "
     "max() and min() of several numbers",
     "view_math_functions"},
    {C::kRealLiteral, "real literals, written as doubles (1.5e0: MySQL reads 1.5 as a DECIMAL)",
     "view_arithmetic"},
    {C::kCurrentTime, "CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP in UTC",
     "view_math_functions"},
    {C::kJoin,
     "joins (inner, LEFT, CROSS, by commas, with ON), USING of numbers and dates, an outer join "
     "without condition as ON TRUE",
     "view_joins"},
    {C::kLimit, "LIMIT and OFFSET of integer literals", "view_joins"},
    {C::kViewOfView, "views that read views, each value of the kind the view read gives",
     "view_joins"},
};

// The whole type has to match, letter case aside: "INT" matches neither "BIGINT" nor "INT(11)", so
// callers pass the bare type name.
bool IsWord(const ZelString& type, std::initializer_list<const char16_t*> words) {
  for (const char16_t* word : words) {
    if (zel::EqualsNoCase(type, word)) return true;
  }
  return false;
}

// BIGINT keeps the starting 64. UNSIGNED adds a bit because the sign is counted: an INT UNSIGNED
// reaches 4294967295, which needs 33 bits as a signed number. The writer adds these widths up: INT
// + INT gives 33 bits, while BIGINT + INT gives 65 and is therefore computed as DECIMAL.
int IntegerBits(const ZelString& type, bool is_unsigned) {
  int bits = 64;
  if (IsWord(type, {u"TINYINT", u"BOOL", u"BOOLEAN"})) bits = 8;
  if (IsWord(type, {u"SMALLINT"})) bits = 16;
  if (IsWord(type, {u"MEDIUMINT"})) bits = 24;
  if (IsWord(type, {u"INT", u"INTEGER"})) bits = 32;
  return is_unsigned ? bits + 1 : bits;
}

}  // namespace

const std::vector<ZelViewConstructEntry>& ViewConstructs() { return kConstructs; }

// Other character sets store other bytes for the same text: é is one byte in latin1 and two in
// UTF-8, so an order or comparison by bytes could differ from SQLite's. An empty name gives false.
bool IsUtf8Charset(const std::string& charset) {
  std::string upper = AsciiUpper(charset);
  return upper == "UTF8MB4" || upper == "UTF8" || upper == "UTF8MB3";
}

ZelViewValue ValueOfField(const CZelFieldInfo& field, const ZelString& charset,
                          const std::string& collation) {
  // A type that no branch below names, such as BLOB or JSON, is returned as kOther.
  ZelViewValue value;
  const ZelString type = field.GetSQLType();
  // The affinity comes from the type declared in SQLite, not from the MySQL type above; the two
  // can disagree about what the column may hold.
  const ZelAffinity affinity = AffinityOf(zel::ToUtf8(field.GetSrcTypeString()));
  ZelString modifiers;
  // Modifiers are read from this field class alone; a field of another class counts as signed.
  if (const auto* mysql = dynamic_cast<const CZelMySQLPHPFieldInfo*>(&field)) {
    modifiers = mysql->GetSQLTypeModifiers();
  }
  const bool is_unsigned = zel::ToUpper(modifiers).find(u"UNSIGNED") != ZelString::npos;
  if (IsWord(type, {u"TINYINT", u"SMALLINT", u"MEDIUMINT", u"INT", u"INTEGER", u"BIGINT", u"BOOL",
                    u"BOOLEAN"})) {
    // The values decide the type: every one is an integer in SQLite.
    value.kind = ZelViewClass::kInteger;
    value.bits = IntegerBits(type, is_unsigned);
    value.is_unsigned = is_unsigned;
  } else if (IsWord(type, {u"DOUBLE", u"FLOAT", u"REAL"})) {
    // REAL affinity makes every number a real; other columns keep integers as integers.
    value.kind = affinity == ZelAffinity::kReal ? ZelViewClass::kReal : ZelViewClass::kNumber;
  } else if (IsWord(type, {u"DECIMAL", u"NUMERIC"})) {
    // SQLite may hold 3 as an integer and 3.5 as a real in the same column, so the writer refuses
    // to divide two such values: it cannot tell which division SQLite would do.
    value.kind = ZelViewClass::kNumber;
  } else if (IsWord(type,
                    {u"CHAR", u"VARCHAR", u"TINYTEXT", u"TEXT", u"MEDIUMTEXT", u"LONGTEXT"})) {
    // Only TEXT affinity turns every number written into the column into a text; SQLite
    // compares the texts by their bytes unless the column declares another collation.
    const bool binary = collation.empty() || AsciiUpper(collation) == "BINARY";
    // Both conditions are needed. A column declared STRING has NUMERIC affinity in SQLite, which
    // stores '12' as the integer 12, and a NOCASE column does not compare by bytes; either one
    // stays kOther.
    if (affinity == ZelAffinity::kText && binary) {
      value.kind = ZelViewClass::kText;
      value.charset = zel::ToUtf8(charset);
    }
  } else if (IsWord(type, {u"DATE", u"DATETIME", u"TIME"})) {
    value.kind = ZelViewClass::kDate;
    // The type name is upper case, the same spelling that the writer gives CURRENT_DATE and its
    // like.
    value.charset = AsciiUpper(zel::ToUtf8(type));
  }
  return value;
}

void CZelSourceCollations::Set(const std::string& table, const std::string& column,
                               const std::string& collation) {
  // Nothing is stored for BINARY, and an entry set earlier for the same column is not removed by
  // it.
  if (collation.empty() || AsciiUpper(collation) == "BINARY") return;
  collations_[{AsciiUpper(table), AsciiUpper(column)}] = AsciiUpper(collation);
}

std::string CZelSourceCollations::Of(const ZelString& table, const ZelString& column) const {
  // The key is built just as Set builds it, so "Users"."Email" finds what was stored for
  // "users"."EMAIL".
  auto found = collations_.find({AsciiUpper(zel::ToUtf8(table)), AsciiUpper(zel::ToUtf8(column))});
  // A column that was never set and one declared BINARY give the same empty answer.
  return found == collations_.end() ? std::string() : found->second;
}
