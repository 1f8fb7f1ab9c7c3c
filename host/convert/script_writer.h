// The writing of the script's body through the library's writers: the database, the session
// set-up, each table with its rows in batches of multi-row INSERTs, the foreign keys added
// after all rows, the views, and the close.
#pragma once

#include <string>
#include <vector>

#include "host/convert/conversion_observer.h"
#include "host/convert/conversion_summary.h"
#include "host/convert/convert_options.h"
#include "host/convert/run_settings.h"
#include "host/convert/runner_steps.h"
#include "host/plan/conversion_plan.h"
#include "host/plan/target_database.h"
#include "host/source/sqlite_source.h"
#include "script/mysql_database_connection.h"

// The session set-up of dump tools, each statement without its ";": the connection's character
// set, foreign-key checks off while tables and rows go in, and backslash escapes on (the
// literals use them).
std::vector<std::string> SessionStatements(const ZelRunSettings& settings);

// Writes everything after the header into the open `connection` and closes it: the rows are
// read from `source` table by table as `plan` and `target` say, each batch ending at
// options.batch_rows rows or before the row that would pass options.batch_bytes (or
// options.max_packet, when smaller). Counts tables, rows and views into `summary`. Throws
// CZelHostError naming the object being written (a table, a foreign key, a view, the file), or
// the row whose value MySQL cannot hold or whose INSERT alone passes options.max_packet.
//
// With `steps` (the runner format, on a connection in plain SQL mode) each statement gets its
// metadata, the parts are cut between statements (each new part begins with the session
// statements), the tables' values are summed into their checksums, and a table's indexes
// other than its primary key are added after its rows, one ALTER TABLE each, as bulk loaders
// do; then its foreign keys (but those with RESTRICT or SET DEFAULT), each as the index that
// CREATE TABLE would give it and the key, once the table it refers to exists.
void WriteScript(CZelMySQLPHPDatabaseConnection& connection, const ZelRunSettings& settings,
                 const ZelConvertOptions& options, const ZelConversionPlan& plan,
                 ZelTargetDatabase& target, CZelSQLiteSource& source,
                 CZelConversionObserver& progress, ZelConversionSummary& summary,
                 CZelRunnerSteps* steps = nullptr);
