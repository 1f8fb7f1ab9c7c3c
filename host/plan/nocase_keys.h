// Unique keys over columns that keep SQLite's NOCASE (nocase_collation.h): the collation on
// MySQL folds more than NOCASE does (accents, letters beyond ASCII, blanks at the end), so two
// values distinct in SQLite may be one on MySQL, which would refuse the rows. Each such key is
// checked over all its rows; where values collide, its NOCASE columns compare by their bytes.
#pragma once

#include <string>
#include <vector>

#include "host/mapping/mapped_column.h"
#include "host/plan/conversion_plan.h"
#include "host/source/column_scan.h"
#include "host/source/sqlite_source.h"

// Checks the primary key and the unique indexes of `table` (mapped, with its indexes planned)
// whose columns include one written with the NOCASE collation of `options.charset`, by SQLite
// over all rows (key_duplicates.h). Where two rows would be one, the key's NOCASE columns get
// the binary collation (or a binary type when a value ends with a blank), with a warning that
// names the key and the two values. `scans` has one entry per column. Throws CZelHostError when
// the rows cannot be read.
void KeepNoCaseKeysUnique(CZelSQLiteSource& source, ZelTablePlan& table,
                          const std::vector<ZelColumnScan>& scans, const ZelMappingOptions& options,
                          std::vector<std::string>& warnings);

// A warning for each index of `table` that compares one of its columns under another collating
// sequence than the column's own (`CREATE UNIQUE INDEX i ON t (name COLLATE NOCASE)` over a
// BINARY column): a MySQL index compares a column as the column does, so such an index is
// written under the column's collation, and a unique one keeps apart values that SQLite's index
// takes as one.
void WarnIndexCollations(const ZelTablePlan& table, std::vector<std::string>& warnings);
