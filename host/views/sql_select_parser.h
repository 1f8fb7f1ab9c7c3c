// The syntax tree of the SELECT of a SQLite view, and its parser: the common forms of a simple
// SELECT (select list with aliases, "*" and table.*, expressions with SQLite's operator
// precedence, FROM with tables, aliases and joins, WHERE, GROUP BY, ORDER BY, LIMIT), from the
// CREATE VIEW text as SQLite stores it or from the bare SELECT. Names and literals stay as
// written (UTF-8); what they stand for is decided by the view reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/views/sql_tokenizer.h"

struct ZelSqlExpr;
using ZelSqlExprPtr = std::unique_ptr<ZelSqlExpr>;

struct ZelSqlExpr {
  ZelSqlExpr() = default;
  ZelSqlExpr(const ZelSqlExpr&) = delete;
  ZelSqlExpr& operator=(const ZelSqlExpr&) = delete;
  // Frees the tree below one node after the other: a chain of a thousand operands (a AND b AND
  // ...) is no recursion a thousand deep.
  ~ZelSqlExpr();

  enum class Kind {
    kColumn,  // [schema.][table.]name; `quoted` tells a double-quoted bare name
    kNumber,  // text: decimal number as the tokenizer gives it
    kString,  // text: the value
    kBlob,    // text: hexadecimal digits
    kNull,
    kTrue,
    kFalse,
    kCurrent,   // text: CURRENT_DATE, CURRENT_TIME or CURRENT_TIMESTAMP
    kStar,      // the "*" argument of COUNT(*)
    kUnary,     // op: "-", "+" or "NOT"; args[0]
    kBinary,    // op: OR AND = <> < <= > >= + - * / % || IS "IS NOT"; args[0], args[1]
    kIsNull,    // args[0] IS NULL; negated: IS NOT NULL (also ISNULL, NOTNULL, NOT NULL)
    kLike,      // args[0] LIKE args[1] [ESCAPE args[2]]; negated: NOT LIKE
    kBetween,   // args[0] BETWEEN args[1] AND args[2]; negated: NOT BETWEEN
    kIn,        // args[0] IN (args[1..]); negated: NOT IN
    kFunction,  // name(args); distinct: name(DISTINCT args[0])
    kCase,      // CASE [args[0] if has_operand] WHEN/THEN pairs [ELSE last if has_else] END
    kCast,      // CAST(args[0] AS type)
  };

  Kind kind = Kind::kNull;
  std::string text;          // literal text, or the function name as written
  std::string op;            // operator in upper case
  std::string schema;        // kColumn
  std::string table;         // kColumn: qualifier as written, empty when none
  std::string name;          // kColumn: the column as written
  std::string type;          // kCast: the type name as written
  bool quoted = false;       // kColumn: an unqualified name in double quotes
  bool negated = false;      // kIsNull, kLike, kBetween, kIn
  bool distinct = false;     // kFunction
  bool has_operand = false;  // kCase
  bool has_else = false;     // kCase
  std::vector<ZelSqlExprPtr> args;
  size_t height = 1;  // levels of the tree from this node down: 1 without arguments
  size_t begin = 0;   // byte offsets in the SQL text of the expression as written
  size_t end = 0;
};

struct ZelSqlResultColumn {
  enum class Kind { kStar, kTableStar, kExpr };
  Kind kind = Kind::kExpr;
  std::string table;  // kTableStar: the qualifier as written
  ZelSqlExprPtr expr;
  std::string alias;  // empty when none
};

struct ZelSqlSource {
  // How this source joins the ones before it: "" for the first, "," for a comma, else the join
  // words in upper case with single blanks ("JOIN", "LEFT OUTER JOIN", ...).
  std::string join;
  std::string schema;
  std::string table;
  std::string alias;  // empty when none
  ZelSqlExprPtr on;   // ON condition, null when none
  std::vector<std::string> using_columns;
  size_t begin = 0;
};

struct ZelSqlOrderTerm {
  ZelSqlExprPtr expr;
  std::string direction;  // "", "ASC" or "DESC"
};

struct ZelSqlSelect {
  bool distinct = false;
  bool all = false;
  std::vector<ZelSqlResultColumn> columns;
  std::vector<ZelSqlSource> from;
  ZelSqlExprPtr where;
  std::vector<ZelSqlExprPtr> group_by;
  std::vector<ZelSqlOrderTerm> order_by;
  bool has_limit = false;
  int64_t limit = 0;
  int64_t offset = 0;
};

struct ZelSqlView {
  std::vector<std::string> column_names;  // CREATE VIEW name(a, b): the names, else empty
  ZelSqlSelect select;
};

// The operands of a chain of the binary operator `op` (upper case, as ZelSqlExpr::op) at the top
// of `expr`, in order: "a AND b AND c" gives a, b and c; any other expression gives itself. The
// pointers point into `expr`. Without recursion, however long the chain.
void CollectOperands(const ZelSqlExpr& expr, const char* op, std::vector<const ZelSqlExpr*>& out);

// Calls `visit` on `expr` and every expression below it, each before its arguments and these
// in order (the order in which they are written), without recursion. An exception from `visit`
// ends the walk.
template <typename Visit>
void VisitExpressions(const ZelSqlExpr& expr, Visit&& visit) {
  std::vector<const ZelSqlExpr*> pending{&expr};
  while (!pending.empty()) {
    const ZelSqlExpr* next = pending.back();
    pending.pop_back();
    visit(*next);
    for (auto arg = next->args.rbegin(); arg != next->args.rend(); ++arg) {
      pending.push_back(arg->get());
    }
  }
}

// Parses `sql`: "CREATE [TEMP] VIEW [IF NOT EXISTS] name [(columns)] AS select" or a bare
// select, with an optional ";" at the end. Throws CZelSqlReadError naming what it cannot take:
// compound selects (UNION and others), sub-queries, WITH, VALUES, HAVING, window functions,
// NATURAL and FULL joins, GLOB, REGEXP, MATCH, the JSON operators, COLLATE, bitwise operators,
// NULLS FIRST or LAST, LIMIT other than integers, an expression nested deeper than 1000 levels
// (as SQLite refuses one), and any other syntax it does not know. Its recursion grows with the
// nesting of parentheses, function calls, CASE and the prefix operators only; a chain of
// operators (a AND b AND ..., a + b + ...) is read in a loop, into a tree as deep as the chain.
ZelSqlView ParseSqlView(std::string_view sql);
