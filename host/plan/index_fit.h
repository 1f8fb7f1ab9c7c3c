// The indexes of a planned table made to fit what MySQL takes: the bytes of every index within
// InnoDB's limits of the oldest servers planned for (server_floor.h), and every unique key
// (the primary key too) unique on MySQL over all its rows, not only in SQLite.
#pragma once

#include <string>
#include <vector>

#include "host/mapping/mapped_column.h"
#include "host/plan/conversion_plan.h"
#include "host/source/sqlite_source.h"

// Fits each index of `table` whose columns together pass IndexBytes (or one column
// KeyPrefixBytes): first its VARCHAR and VARBINARY columns are shortened to their longest
// value, then, where that is not enough, prefixes share out what is left after the columns of
// fixed size, each with a warning naming the column and the index. Prefixes are the index's
// own (ZelIndexPlan::prefixes, ZelTablePlan::primary_key_prefixes): one column may be cut
// shorter in one index than in another, and each key's uniqueness is judged on its own
// prefixes. Then each unique key whose
// values MySQL may take as one (key_comparison.h) is checked over all rows by SQLite on disk
// (key_duplicates.h); where two rows would be one, the key is written without UNIQUE (the
// primary key as a plain index), with a warning naming the key and the two values. Throws
// CZelHostError when the rows cannot be read.
void FitIndexes(CZelSQLiteSource& source, ZelTablePlan& table, const ZelMappingOptions& options,
                std::vector<std::string>& warnings);

// Whether an index of `table` (as FitIndexes left them) covers a prefix only of its column
// `column` (an index into its columns), which keeps a foreign key off it.
bool IndexCutsColumn(const ZelTablePlan& table, int column);

// Fits the index that MySQL makes for a foreign key of `table` over `columns` when no index
// begins with them, which takes whole columns only: its VARCHAR and VARBINARY columns are
// shortened to their longest value where the columns together pass InnoDB's limits, with a
// warning naming each column and the key (`what`: "the foreign key of the table ... on (...)").
// False when even so they pass them: the key cannot be written.
bool FitForeignKeyIndex(ZelTablePlan& table, const std::vector<std::string>& columns,
                        const std::string& what, const ZelMappingOptions& options,
                        std::vector<std::string>& warnings);
