// The runner format of a conversion: the statements as plain SQL through the library's
// connection into data parts, the manifest, and the runner with its data folder put in place
// all or nothing.
#pragma once

#include <functional>

#include "host/convert/conversion_observer.h"
#include "host/convert/conversion_summary.h"
#include "host/convert/convert_options.h"
#include "host/convert/run_settings.h"
#include "host/plan/conversion_plan.h"
#include "host/plan/target_database.h"
#include "host/source/sqlite_source.h"
#include "script/mysql_database_connection_info.h"

// Writes the runner options.output and its data folder for the planned conversion (see
// WriteScript for the statements), calls `before_commit` with the connection's settings once
// everything is written, then puts both in place. Fills `summary` (bytes of the runner and
// the parts, the data folder, the parts, the access key). Throws CZelHostError naming the
// object; the runner and data folder are then as they were and no temporary is left.
void WriteRunnerConversion(
    const ZelConvertOptions& options, const ZelRunSettings& settings, const ZelConversionPlan& plan,
    ZelTargetDatabase& target, CZelSQLiteSource& source, CZelConversionObserver& progress,
    ZelConversionSummary& summary,
    const std::function<void(const CZelMySQLPHPDatabaseConnectionInfo&)>& before_commit);
