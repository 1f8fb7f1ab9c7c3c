// SQLite's collations of source tables' columns, as the view reader takes them: a view, CHECK
// constraint or trigger that reads a column compares its texts as that column's collation does,
// or is refused where MySQL cannot do the same.
#pragma once

#include "host/source/sqlite_source.h"
#include "host/views/view_constructs.h"

// Adds the collation of every column of `table` to `collations` (BINARY ones add nothing).
void AddSourceCollations(const ZelSourceTable& table, CZelSourceCollations& collations);
