// The rules a SQLite database keeps beside its rows: its triggers as the schema lists them, and
// the rows of a table that break a CHECK constraint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/source/sqlite_source.h"

struct ZelSourceTrigger {
  std::string name;
  std::string table;  // the table or view it is defined on
  std::string sql;    // CREATE TRIGGER text as stored
};

// The triggers of the database (not of its temporary schema) in creation order. Throws
// CZelHostError naming the file.
std::vector<ZelSourceTrigger> ReadSourceTriggers(CZelSQLiteSource& source);

// The rows of `table` for which SQLite finds `condition` false, as a CHECK constraint of the
// table whose expression it is fails for them (NULL passes). `condition` is the expression's
// text as the table's CREATE TABLE holds it. Throws CZelHostError naming the table when SQLite
// cannot evaluate it.
int64_t CountRowsBreakingCheck(CZelSQLiteSource& source, const ZelSourceTable& table,
                               const std::string& condition);
