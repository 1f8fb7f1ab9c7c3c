// The mapping of one SQLite column onto a MySQL column that holds every value unchanged: the
// declared type, the storage classes and sizes the scan found, and the column's use in keys
// decide; when a choice is uncertain the wider type wins, and whatever is dropped or widened is
// said in a warning.
#pragma once

#include <cstddef>

#include "host/mapping/key_use.h"
#include "host/mapping/mapped_column.h"
#include "host/source/column_scan.h"
#include "host/source/sqlite_source.h"

// Maps column `column` of `table` given its scan. REQUIRES: column < table.columns.size().
ZelMappedColumn MapColumn(const ZelSourceTable& table, size_t column, const ZelColumnScan& scan,
                          ZelKeyUse key_use, const ZelMappingOptions& options);
