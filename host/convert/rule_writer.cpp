/*
 * Writes a list of ready statements through the library's command, with an optional comment line
 * ahead of them and an empty line after. CHECK constraints and triggers go through the same loop
 * and differ only in the list they pass and the comment text.
 */
#include "host/convert/rule_writer.h"

int64_t WriteAfterRowsStatements(CZelMySQLPHPDatabaseConnection& connection,
                                 CZelMySQLPHPCommand& command,
                                 const std::vector<ZelAfterRowsStatement>& statements,
                                 const ZelString& comment, std::string& what,
                                 const ZelBeforeAfterRowsStatement& before) {
  // Without statements the script gets neither the comment nor the empty line.
  if (statements.empty()) return 0;
  if (connection.GetInsertComments()) {
    ZelString line = u"// ";
    line += comment;
    connection.WriteLine(line);
  }
  for (const ZelAfterRowsStatement& statement : statements) {
    // Set ahead of both calls, so that if either throws, the caller's string already names the
    // object being written.
    what = statement.what;
    before(statement);
    command.ExecuteSQL(statement.sql);
  }
  connection.WriteLine(u"");
  return static_cast<int64_t>(statements.size());
}

int64_t WriteCheckConstraints(CZelMySQLPHPDatabaseConnection& connection,
                              CZelMySQLPHPCommand& command, const ZelTargetDatabase& target,
                              std::string& what, const ZelBeforeAfterRowsStatement& before) {
  return WriteAfterRowsStatements(connection, command, target.checks,
                                  u"CHECK constraints, added once every row is in.", what, before);
}

int64_t WriteTriggers(CZelMySQLPHPDatabaseConnection& connection, CZelMySQLPHPCommand& command,
                      const ZelTargetDatabase& target, std::string& what,
                      const ZelBeforeAfterRowsStatement& before) {
  return WriteAfterRowsStatements(connection, command, target.triggers,
                                  u"Triggers, created once every row is in.", what, before);
}
