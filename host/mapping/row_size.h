// MySQL's limit on the size of a row, 65535 bytes: VARCHAR and VARBINARY count at their full
// length, TEXT and BLOB by their pointer.
#pragma once

#include <cstddef>
#include <vector>

#include "host/mapping/mapped_column.h"
#include "host/source/sqlite_source.h"

// Bytes of `column` in MySQL's row-size count, for a character set of `bytes_per_char`.
size_t RowBytes(const ZelMappedColumn& column, int bytes_per_char);

// Keeps the row of `table` (mapped into `columns`, one per column) within the limit by turning
// the widest unindexed VARCHAR or VARBINARY columns into TEXT or BLOB, each with a warning
// (and its default dropped with another: MySQL refuses defaults on those). Key columns stay as
// they are: if they alone pass the limit, MySQL says what it refuses.
void FitRowSize(const ZelSourceTable& table, std::vector<ZelMappedColumn>& columns,
                const ZelMappingOptions& options);
