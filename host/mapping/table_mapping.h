// The mapping of a whole SQLite table: each column mapped with its use in keys, then the row
// kept within MySQL's row size.
#pragma once

#include <vector>

#include "host/mapping/mapped_column.h"
#include "host/source/column_scan.h"
#include "host/source/sqlite_source.h"

// Maps every column (`scans` has one entry per column), then gives each text column that keeps
// its default in a plain index (ZelMappedColumn::widest_in_row) its share of what the rest of
// the row leaves, with a warning naming its width, and keeps the row within MySQL's limit of
// 65535 bytes by turning the widest unindexed VARCHAR or VARBINARY columns into TEXT or BLOB,
// with a warning.
std::vector<ZelMappedColumn> MapTable(const ZelSourceTable& table,
                                      const std::vector<ZelColumnScan>& scans,
                                      const ZelMappingOptions& options);
