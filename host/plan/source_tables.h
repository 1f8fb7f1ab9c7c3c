// The choice of the tables a conversion reads: those selected (all, or those given with
// --tables), each described only when selected, so that a table not selected is never read.
// A virtual table that SQLite can read is converted as a plain table of its columns, its shadow
// tables (where its module keeps its own data) left out; one that SQLite cannot read is left out.
// Every table left out is named in a warning.
#pragma once

#include <string>
#include <vector>

#include "host/source/sqlite_source.h"

struct ZelSelectedTables {
  std::vector<ZelSourceTable> tables;  // selected and readable, in creation order
  std::vector<std::string> all_names;  // of every table of the database, shadow ones too
};

// Lists the tables of `source` and reads those that `selected` names (exact names; all when it
// is empty). A name of `selected` that the database lacks is an error in `errors`; tables left
// out are said in `warnings`. Throws CZelHostError when the database cannot be read.
ZelSelectedTables ReadSelectedTables(CZelSQLiteSource& source,
                                     const std::vector<std::string>& selected,
                                     std::vector<std::string>& warnings,
                                     std::vector<std::string>& errors);

// The table of `names` that SQLite means by `name` in a foreign key: the exact name, else the
// first that differs only in ASCII letter case (SQLite compares table names so). -1 if none.
int SourceTableIndex(const std::vector<std::string>& names, const std::string& name);
