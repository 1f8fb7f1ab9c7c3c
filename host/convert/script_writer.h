// The writing of the script's body through the library's writers: the database, the session
// set-up, each table with its rows in batches of multi-row INSERTs, the foreign keys added
// after all rows, the views, and the close.
#pragma once

#include "host/convert/conversion_observer.h"
#include "host/convert/conversion_summary.h"
#include "host/convert/convert_options.h"
#include "host/convert/run_settings.h"
#include "host/plan/conversion_plan.h"
#include "host/plan/target_database.h"
#include "host/source/sqlite_source.h"
#include "script/mysql_database_connection.h"

// Writes everything after the header into the open `connection` and closes it: the rows are
// read from `source` table by table as `plan` and `target` say, each batch ending at
// options.batch_rows rows or before the row that would pass options.batch_bytes (or
// options.max_packet, when smaller). Counts tables, rows and views into `summary`. Throws
// CZelHostError naming the object being written (a table, a foreign key, a view, the file), or
// the row whose value MySQL cannot hold or whose INSERT alone passes options.max_packet.
void WriteScript(CZelMySQLPHPDatabaseConnection& connection, const ZelRunSettings& settings,
                 const ZelConvertOptions& options, const ZelConversionPlan& plan,
                 ZelTargetDatabase& target, CZelSQLiteSource& source,
                 CZelConversionObserver& progress, ZelConversionSummary& summary);
