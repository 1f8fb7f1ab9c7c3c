// The constructs that a view may use because MySQL, written as the reader writes them, gives
// them the same meaning as SQLite: the one list of them, each entry with the conversion case
// that runs it on both engines (tests/e2e/cases/<case>.case). A view that uses anything else is
// not written; the reader names the construct. Also the kinds of value that the rules tell
// apart, and the kind of each column of a source.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/field_info.h"
#include "platform/text.h"

// What a view's expression holds, on both engines.
enum class ZelViewClass {
  kNull,     // the literal NULL
  kInteger,  // integers on both (of at most `bits` bits, sign included)
  kReal,     // reals in SQLite, doubles on MySQL
  kNumber,   // numbers that SQLite may hold as integers or reals (a DECIMAL, a DOUBLE column
             // without REAL affinity, a sum of reals): the same numbers, to double precision
  kText,     // texts on both, compared by SQLite as bytes (BINARY collation)
  kDate,     // texts of one of MySQL's date and time shapes in SQLite, a DATE, DATETIME or
             // TIME on MySQL
  kBinary,   // the bytes of texts or blobs, as MySQL's binary strings hold them
  kOther,    // anything else: mixed storage classes, texts of another collation, blobs
};

struct ZelViewValue {
  ZelViewClass kind = ZelViewClass::kOther;
  // kInteger: at most this many bits, the sign included (a BIGINT has 64); above 64 the value
  // may have passed SQLite's integers, which turn into reals there.
  int bits = 64;
  // kText: MySQL's character set of the text ("utf8mb4"); empty for a literal. kDate: the
  // type ("DATE", "DATETIME", "TIME").
  std::string charset;
  // kInteger: of an UNSIGNED column, whose arithmetic MySQL keeps unsigned (and stops where a
  // result is below 0); every value fits a signed BIGINT, as SQLite holds no larger integer.
  bool is_unsigned = false;
};

// The entries of the list.
enum class ZelViewConstruct {
  kNumberComparison,
  kTextComparison,
  kDateComparison,
  kNullTest,
  kLogic,
  kIntegerArithmetic,
  kWideIntegerArithmetic,
  kNumberArithmetic,
  kIntegerDivision,
  kRealDivision,
  kRemainder,
  kConcatenation,
  kLike,
  kCaseChange,
  kCase,
  kCast,
  kOrderBy,
  kGroupBy,
  kDistinct,
  kAggregate,
  kNullFunctions,
  kTextFunctions,
  kMathFunctions,
  kRealLiteral,
  kCurrentTime,
  kJoin,
  kLimit,
  kViewOfView,
};

struct ZelViewConstructEntry {
  ZelViewConstruct construct;
  const char* what;       // for people: what is carried and how it is written
  const char* case_name;  // the conversion case that runs it on both engines
};

// Every entry, in the order of the enumeration.
const std::vector<ZelViewConstructEntry>& ViewConstructs();

// The kind of value of a table's column: from its MySQL type, the affinity of its SQLite
// declared type (which tells whether SQLite may hold it otherwise) and SQLite's collating
// sequence of the column (empty or "BINARY" for SQLite's default).
ZelViewValue ValueOfField(const CZelFieldInfo& field, const ZelString& charset,
                          const std::string& collation);

// Whether MySQL's texts of that character set hold UTF-8, the bytes SQLite compares.
bool IsUtf8Charset(const std::string& charset);

// The collating sequences of SQLite columns that are not BINARY, by table and column (source
// names, letter case ignored).
class CZelSourceCollations {
 public:
  void Set(const std::string& table, const std::string& column, const std::string& collation);
  // The collation, upper case; empty when none other than BINARY was declared.
  std::string Of(const ZelString& table, const ZelString& column) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string> collations_;
};
