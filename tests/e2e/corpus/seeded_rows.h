// Rows for the tables that a real program leaves empty, so that every table of a corpus
// database carries values through the conversion. The rows are generic INSERTs made from a seed:
// each value follows its column's declared type (SQLite's affinity, a length, a date or boolean
// type), NOT NULL columns get no NULL, key columns get values of their row, and foreign-key
// columns get the values of a row they reference (the foreign keys are on while filling). A row
// that a CHECK constraint, a unique key or a trigger refuses is tried again with other values,
// which are drawn partly from the literals of the table's own SQL (the values its CHECKs
// allow); a row that never passes is left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel_e2e {

struct SeededFill {
  std::vector<std::string> filled;       // tables that were empty and now hold rows
  std::vector<std::string> still_empty;  // tables that were empty and refused every row
};

// Fills each ordinary table of the database at `path` that holds no row (not the virtual tables,
// their shadow tables, nor SQLite's own), parents before the tables that reference them.
// `extension`, when not empty, is a SQLite extension loaded first, for the functions that the
// program's triggers call. Throws std::runtime_error when the database or the extension cannot
// be opened.
SeededFill FillEmptyTables(const std::string& path, uint64_t seed,
                           const std::string& extension = "");

}  // namespace zel_e2e
