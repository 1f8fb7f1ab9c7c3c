// The writing of what comes after every row is in: the CHECK constraints (an earlier row could
// not be checked against one) and the triggers (they would fire for the rows of the load), each
// one statement through the library's command.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/plan/target_database.h"
#include "script/mysql_command.h"
#include "script/mysql_database_connection.h"

// Called with each statement just before it is written (the runner format marks its step).
using ZelBeforeAfterRowsStatement = std::function<void(const ZelAfterRowsStatement&)>;

// Writes each statement of `statements` through `command`, one call each, after a comment line
// `comment` (when the connection writes comments), calling `before` first; `what` is set to the
// object being written, for an error. Returns how many were written.
int64_t WriteAfterRowsStatements(CZelMySQLPHPDatabaseConnection& connection,
                                 CZelMySQLPHPCommand& command,
                                 const std::vector<ZelAfterRowsStatement>& statements,
                                 const ZelString& comment, std::string& what,
                                 const ZelBeforeAfterRowsStatement& before);

// The CHECK constraints of the target: ALTER TABLE ... ADD CONSTRAINT ... CHECK.
int64_t WriteCheckConstraints(CZelMySQLPHPDatabaseConnection& connection,
                              CZelMySQLPHPCommand& command, const ZelTargetDatabase& target,
                              std::string& what, const ZelBeforeAfterRowsStatement& before);

// The triggers of the target: CREATE TRIGGER ... FOR EACH ROW BEGIN ... END.
int64_t WriteTriggers(CZelMySQLPHPDatabaseConnection& connection, CZelMySQLPHPCommand& command,
                      const ZelTargetDatabase& target, std::string& what,
                      const ZelBeforeAfterRowsStatement& before);
