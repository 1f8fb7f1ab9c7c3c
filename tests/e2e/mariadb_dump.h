// The canonical dump of a database on the private MariaDB server (see canonical_dump.h), read
// through information_schema and the command-line client, every name and value in hexadecimal
// so that no byte is lost on the way.
#pragma once

#include <set>
#include <string>

#include "e2e/canonical_dump.h"
#include "e2e/mariadb_server.h"

namespace zel_e2e {

// The runner's progress table on the target, which holds no converted data.
inline constexpr const char* kProgressTable = "zelmysqlphp_progress";

// Tables with their columns and rows, indexes (the primary key as "PRIMARY") and foreign keys,
// and the rows of the views in `ordered_views` in their own order, of all others sorted.
// Values of number columns (integer, DECIMAL, FLOAT, DOUBLE) are numbers, all others bytes.
// The runner's progress table is left out. Throws MariaDbError when a query fails.
DatabaseDump DumpMariaDb(const MariaDbServer& server, const std::string& database,
                         const std::set<std::string>& ordered_views = {});

}  // namespace zel_e2e
