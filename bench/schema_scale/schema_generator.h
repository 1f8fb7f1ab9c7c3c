// The seeded databases of the schema-scale benchmark: many tables, or a long chain of views,
// written with SQLite's C library. The same kind, size and seed give the same file.
#pragma once

#include <cstdint>
#include <string>

namespace zel_bench {

// `tables` tables t00000, t00001, ...: an INTEGER PRIMARY KEY, a text, a real and a date
// column, an index on the text, about every third table a UNIQUE column, and about every other
// one a foreign key to an earlier table picked at random (so that the keys form a forest, as
// in a real schema); 0 to 3 rows each. Throws std::runtime_error when the file cannot be
// written.
void WriteManyTables(const std::string& path, uint64_t tables, uint64_t seed);

// A table `base` (id, amount, label) of a few rows and `depth` views v00000 ... each reading the
// one before it (v00000 reads the table): its columns by name under a WHERE condition whose
// constants come from the seed. Throws std::runtime_error when the file cannot be written.
void WriteViewChain(const std::string& path, uint64_t depth, uint64_t seed);

}  // namespace zel_bench
