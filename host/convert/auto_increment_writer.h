// The AUTO_INCREMENT counters written after the rows: a table that SQLite numbers with
// AUTOINCREMENT never gives out a number twice, not even that of a deleted row, while MySQL
// would go on from the largest id present. So once every row is in, each such table's counter is
// set to the number after SQLite's sequence.
#pragma once

#include <functional>
#include <string>

#include "host/plan/conversion_plan.h"
#include "host/plan/target_database.h"
#include "script/mysql_command.h"
#include "script/mysql_database_connection.h"

// Writes "ALTER TABLE `t` AUTO_INCREMENT=<n>;" through `command`, one call per table whose plan
// has a next_auto_increment and whose target table is written with its rows. `what` is set to
// the table being written, for the caller's error; `before` is called with each table just
// before its statement. Returns the number of statements written.
int WriteAutoIncrementCounters(CZelMySQLPHPDatabaseConnection& connection,
                               CZelMySQLPHPCommand& command, const ZelConversionPlan& plan,
                               const ZelTargetDatabase& target, std::string& what,
                               const std::function<void(const CZelMySQLPHPTableInfo&)>& before);
