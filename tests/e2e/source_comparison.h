// The comparison of a converted database with its SQLite source, or of two loads of one
// conversion with each other, through the canonical dump of both sides: tables and columns,
// every row and value, indexes, foreign keys (with the actions the host maps them to) and the
// rows of every view. Tables of the runner's own (its progress table) are left out of the
// target's dump.
#pragma once

#include <string>
#include <vector>

#include "e2e/canonical_dump.h"
#include "e2e/mariadb_dump.h"
#include "e2e/mariadb_server.h"

namespace zel_e2e {

// The dump of the SQLite database at `path`, its names as the target gets them.
DatabaseDump SourceDump(const std::string& path);
// The dump of the target database without the progress table; the views that order in the
// source keep their order.
DatabaseDump TargetDump(const MariaDbServer& server, const DatabaseDump& source);

// The foreign keys of the source with the actions that the target gets for them (SET NULL and
// SET DEFAULT become SET NULL where the key's columns are nullable there, else NO ACTION).
std::vector<DumpForeignKey> MappedForeignKeys(const DatabaseDump& source,
                                              const MariaDbServer& server);
// The indexes of the target without those that MariaDB makes by itself for a foreign key
// whose columns no other index starts with (named after the constraint).
std::vector<DumpIndex> WithoutForeignKeyIndexes(const DatabaseDump& target);
// The differences between the rows of each table of `from` and those of the table of the same
// name in `to`, and the tables of `from` that `to` lacks; empty when they agree.
std::vector<std::string> TableRowDifferences(const DatabaseDump& from, const DatabaseDump& to);

// What differs between the source and the target, one sentence each; empty when they agree.
std::vector<std::string> SourceDifferences(const DatabaseDump& source, const DatabaseDump& target,
                                           const MariaDbServer& server);
// What differs between two targets, exactly (computed view values too); empty when they agree.
std::vector<std::string> TargetDifferences(const DatabaseDump& expected,
                                           const DatabaseDump& actual);

}  // namespace zel_e2e
