// The scans of many tables (column_scan.h) at once, on several threads that read the same
// state of the database through the connections of one source, with the sets of the integer
// values of chosen columns gathered on the way.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "host/source/column_scan.h"
#include "host/source/integer_set.h"
#include "host/source/sqlite_source.h"

// A table to scan and the columns whose values are gathered into sets.
struct ZelScanRequest {
  const ZelSourceTable* table = nullptr;
  std::vector<int> value_columns;  // indexes in table->columns
};

struct ZelTableScanResult {
  std::vector<ZelColumnScan> columns;  // as ScanTable gives them; empty after an error
  // One entry per column of the table: for a column of the request's value_columns, the set of
  // its values when every value that is not NULL is an integer and the sets stayed within
  // their budget; none otherwise.
  std::vector<std::optional<CZelIntegerSet>> value_sets;
  std::exception_ptr error;  // what ScanTable threw for the table; none when it succeeded
};

// Rowids a table must span before it is read in ranges by several threads at once.
inline constexpr int64_t kScanRangeRowids = 65536;

// Scans each requested table as ScanTable(source, *table) does, one result per request in
// their order, on up to `threads` threads: the calling thread with the source's own connection
// and one further thread for each reader of the source used, each thread on its own connection.
// A table that spans more than kScanRangeRowids rowids is read in rowid ranges by several
// threads, whose scans are joined in order (AppendScan), so that every result is exactly that
// of ScanTable; a table whose scan failed, wholly or in a range, is scanned again whole by the
// source's own connection, so that its error is exactly the one ScanTable throws. The sets take
// their memory from `budget`, which must outlive them. Errors of a table are in its result;
// nothing is thrown for them.
std::vector<ZelTableScanResult> ScanTables(CZelSQLiteSource& source,
                                           const std::vector<ZelScanRequest>& requests, int threads,
                                           CZelMemoryBudget& budget);
