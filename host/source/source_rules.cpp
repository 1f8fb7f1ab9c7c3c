/*
 * Queries the source's own connection, so both results come from the snapshot its open transaction
 * holds. Each query is prepared into an owning handle, stepped and copied out before the handle
 * finalizes it; failures surface as exceptions built by the source.
 */
#include "host/source/source_rules.h"

#include <sqlite3.h>

#include <memory>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// The prepared statement of `sql` on the source's connection. Throws CZelHostError with `what`.
Statement Prepare(CZelSQLiteSource& source, const std::string& sql, const std::string& what) {
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(source.Handle(), sql.c_str(), static_cast<int>(sql.size()),
                              &statement, &tail);
  // Owned before the result is checked, so the throws below still finalize it; a null statement is
  // harmless here.
  Statement guard(statement, &sqlite3_finalize);
  if (rc != SQLITE_OK) throw source.Failed(what);
  // One statement only: the text of a condition never runs a second one.
  if (tail != nullptr && *tail != '\0') throw CZelHostError(what + ": the text holds more.");
  return guard;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (!text) return {};
  // The size is asked for after the text, because fetching the text may convert its encoding.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

}  // namespace

std::vector<ZelSourceTrigger> ReadSourceTriggers(CZelSQLiteSource& source) {
  const std::string what = "The triggers of " + Quoted(source.Path()) + " cannot be listed";
  Statement list = Prepare(
      source, "SELECT name, tbl_name, sql FROM sqlite_schema WHERE type = 'trigger' ORDER BY rowid",
      what);
  std::vector<ZelSourceTrigger> triggers;
  int rc;
  while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
    triggers.push_back(
        {ColumnText(list.get(), 0), ColumnText(list.get(), 1), ColumnText(list.get(), 2)});
  }
  // An error ends the loop too and would otherwise pass for a shorter list.
  if (rc != SQLITE_DONE) throw source.Failed(what);
  return triggers;
}

// For x > 0 and rows 5, NULL and -1, NOT gives 0, NULL and 1, so the count is 1. The newline
// before the closing parenthesis keeps a trailing -- comment in the condition from swallowing it.
int64_t CountRowsBreakingCheck(CZelSQLiteSource& source, const ZelSourceTable& table,
                               const std::string& condition) {
  const std::string what =
      "The CHECK constraints of the table " + Quoted(table.name) + " cannot be checked";
  // NOT gives NULL for NULL, which passes, as the constraint lets it pass.
  Statement count = Prepare(
      source,
      "SELECT count(*) FROM " + QuoteSQLiteName(table.name) + " WHERE NOT (" + condition + "\n)",
      what);
  // An empty table still yields one row, holding 0.
  if (sqlite3_step(count.get()) != SQLITE_ROW) throw source.Failed(what);
  return sqlite3_column_int64(count.get(), 0);
}
