// The objects of a SQLite database beside its tables, indexes and foreign keys (which the
// canonical dump holds): the CHECK constraints of each table, read from its CREATE TABLE text,
// its triggers, and the counters of its AUTOINCREMENT tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel_e2e {

struct SourceCheck {
  std::string table;
  std::string name;  // empty for an unnamed constraint
};

struct SourceTrigger {
  std::string name;
  std::string table;
};

struct SourceSequence {
  std::string table;
  int64_t value = 0;  // the last number that SQLite gave out
};

struct SourceObjects {
  std::vector<SourceCheck> checks;
  std::vector<SourceTrigger> triggers;
  std::vector<SourceSequence> sequences;
};

// Reads them from the database at `path`. Throws std::runtime_error when it cannot be read.
SourceObjects ReadSourceObjects(const std::string& path);

// The CHECK constraints of one CREATE TABLE text, in their order: each CHECK at the top level of
// the table's definition, named when "CONSTRAINT name" stands right before it.
std::vector<SourceCheck> ChecksOfTable(const std::string& table, const std::string& sql);

}  // namespace zel_e2e
