// The source of the streamed-run tests: the generated database (every awkward value, see
// generated_database.h) and beside it a table of many rows, so that the run takes several steps
// and its data several parts: names in many scripts with quotes, backslashes and line breaks
// (under a unique index, added after the rows), NULLs, reals, dates, blobs, long texts and a
// foreign key. One more table's name holds "&amp;", which a page shows as it is only when it
// escapes the name.
#pragma once

#include <string>

namespace zel_e2e {

// The name of the table of many rows, and of the table whose name holds markup.
inline constexpr const char* kBulkTable = "orders";
inline constexpr const char* kMarkupNameTable = "R&amp;D notes";

// Creates the database at `path` (which must not exist) with `rows` rows in the bulk table,
// each of about `row_bytes` bytes. The same arguments give the same database. Throws
// std::runtime_error on failure.
void BuildStreamedDatabase(const std::string& path, int rows, int row_bytes);

}  // namespace zel_e2e
