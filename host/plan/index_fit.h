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
// KeyPrefixBytes). A key that holds its columns whole (the primary key, a unique index) shares
// the bytes among its VARCHAR and VARBINARY columns (TEXT and BLOB ones become such): each gets
// the widest width that lets all fit, never less than its longest value (or default) and never
// more than it has, with a warning naming the width, the limit that decided it (the key's bytes
// or the column's values) and the declared length where it is less. Where even the longest
// values pass the limits, and in plain indexes, which find the same rows through a prefix, the
// columns keep their widths, and prefixes share out what is left after the columns of fixed
// size, each with a warning naming the column and the index. Prefixes are the index's own
// (ZelIndexPlan::prefixes, ZelTablePlan::primary_key_prefixes): one column may be cut shorter
// in one index than in another, and each key's uniqueness is judged on its own prefixes. Then
// each unique key whose values MySQL may take as one (key_comparison.h) is checked over all
// rows by SQLite on disk (key_duplicates.h); where two rows would be one, the key is written
// without UNIQUE (the primary key as a plain index), with a warning naming the key and the two
// values. Throws CZelHostError when the rows cannot be read.
void FitIndexes(CZelSQLiteSource& source, ZelTablePlan& table, const ZelMappingOptions& options,
                std::vector<std::string>& warnings);

// Whether the primary key or an index of `table` (as FitIndexes left them) begins with
// `columns` (indexes into its columns), covering each whole: what a foreign key that refers to
// them needs.
bool IndexBeginsWhole(const ZelTablePlan& table, const std::vector<int>& columns);

// Fits the index that MySQL makes for a foreign key of `table` over `columns` when no index
// begins with them, which takes whole columns only: where the columns together pass InnoDB's
// limits, their widths share the bytes as a unique key's do (FitIndexes), with a warning naming
// each column made narrower and the key (`what`: "the foreign key of the table ... on (...)"),
// and a prefix of another index that the narrower column no longer exceeds is dropped. False
// when even their longest values pass the limits: the key cannot be written.
bool FitForeignKeyIndex(ZelTablePlan& table, const std::vector<std::string>& columns,
                        const std::string& what, const ZelMappingOptions& options,
                        std::vector<std::string>& warnings);
