// One SQLite expression over one row, in MySQL: the expression of a CHECK constraint, or of a
// trigger's WHEN clause and statements. It is read by the view reader, as the one expression of
// "SELECT expression FROM sources", so that every rule by which the reader writes SQLite's
// meaning in MySQL, or refuses what it cannot, holds here too.
#pragma once

#include <string>
#include <vector>

#include "host/views/view_constructs.h"
#include "model/database_info.h"
#include "platform/text.h"

// A table that the expression reads: its source (SQLite) name, under an alias or not.
struct ZelExpressionSource {
  std::string table;
  std::string alias;  // empty when none
};

struct ZelRowExpressionRules {
  // Column references without their table, as a CHECK constraint names its columns.
  bool bare_columns = false;
  // Refuse what changes from one moment to the next (CURRENT_TIMESTAMP and its kin), which a
  // CHECK constraint may not use.
  bool deterministic = false;
};

// A column that the expression reads: the source as it stands in the expression (its alias,
// else its table's source name) and the column's target (MySQL) name.
struct ZelExpressionColumn {
  ZelString source;
  ZelString target;
};

struct ZelRowExpression {
  ZelString text;  // the MySQL text
  std::vector<ZelExpressionColumn> columns;
};

// Reads `expression` (UTF-8 SQLite text) over `sources`, which must be tables or views of
// `target`, selected, as the view reader looks them up. `collations` are SQLite's collations of
// the sources' columns (by table, not alias): a text of another collation than BINARY is
// compared only as the view reader takes it. Aggregate functions are refused: the expression is
// one of a row. On success fills `out`; on failure returns false with `error` holding a sentence
// (ending with a full stop) naming what cannot be taken.
bool ReadRowExpression(const std::string& expression,
                       const std::vector<ZelExpressionSource>& sources,
                       const CZelDatabaseInfo& target, const CZelSourceCollations& collations,
                       const ZelRowExpressionRules& rules, ZelRowExpression& out,
                       std::string& error);
