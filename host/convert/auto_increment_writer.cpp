/*
 * Goes through the planned and the target tables in step and writes a counter statement for each
 * one that needs it. The tables are paired by index alone, so both lists must keep the same order.
 */
#include "host/convert/auto_increment_writer.h"

#include "host/plan/object_what.h"
#include "script/script_quoting.h"

int WriteAutoIncrementCounters(CZelMySQLPHPDatabaseConnection& connection,
                               CZelMySQLPHPCommand& command, const ZelConversionPlan& plan,
                               const ZelTargetDatabase& target, std::string& what,
                               const std::function<void(const CZelMySQLPHPTableInfo&)>& before) {
  int written = 0;
  for (size_t t = 0; t < plan.tables.size() && t < target.tables.size(); ++t) {
    const CZelMySQLPHPTableInfo& info = *target.tables[t];
    const int64_t next = plan.tables[t].next_auto_increment;
    if (next <= 0 || !info.GetSelected() || !info.GetCopyStructure() || !info.GetCopyData()) {
      continue;
    }
    // Set before the callback and the statement, so that an error in either names this table.
    what = TableWhat(info);
    // The heading waits for the first statement, so no heading appears when no table qualifies.
    if (written == 0 && connection.GetInsertComments()) {
      connection.WriteLine(
          u"// AUTO_INCREMENT counters where SQLite's AUTOINCREMENT sequences stand.");
    }
    before(info);
    command.ExecuteSQL(u"ALTER TABLE " +
                       zel::QuoteIdentifier(info.GetName(), connection.IsVer_3_23_6()) +
                       u" AUTO_INCREMENT=" + zel::FromUtf8(std::to_string(next)) + u";");
    ++written;
  }
  if (written > 0) connection.WriteLine(u"");
  return written;
}
