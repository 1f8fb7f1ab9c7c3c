// A SQLite database made for the conversion tests: every storage class, NULLs, texts that SQL,
// PHP or the script could take for something else (apostrophes, backslashes, double quotes,
// line breaks, control characters, "?>", characters outside the BMP), long texts, large blobs,
// reals at the edges of double precision, dates and times, columns holding values of several
// storage classes; related tables with every kind of key and foreign key; and views that join,
// group, order and limit.
#pragma once

#include <string>

namespace zel_e2e {

// Creates the database at `path` (which must not exist). Throws std::runtime_error on failure.
void BuildGeneratedDatabase(const std::string& path);

}  // namespace zel_e2e
