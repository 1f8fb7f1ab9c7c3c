/*
 * Compares two database dumps by turning their schemas into lines, reporting the lines found on
 * one side only, and then comparing the rows of tables and views that share a name. Before a
 * source is compared, its names and foreign-key actions are rewritten to those the target should
 * have, and indexes made for foreign keys are taken out of the target. SourceDump comes first,
 * since TargetDump needs its view names and order flags. MappedForeignKeys queries the live
 * server, which must still hold the target at that point. Differences gather in one vector, and an
 * empty one means agreement.
 */
#include "e2e/source_comparison.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "e2e/mariadb_dump.h"
#include "e2e/sql_text.h"
#include "e2e/sqlite_database.h"

namespace zel_e2e {

namespace {

// A name as the target gets it: each of the characters that the connection's database info
// counts as garbage (| ' " \ : / * < >) replaced by "_".
std::string FittedName(std::string name) {
  // Working byte by byte cannot damage UTF-8, since these ASCII characters never occur inside a
  // multi-byte sequence. For example, "a/b:c" becomes "a_b_c".
  for (char& c : name) {
    if (std::string_view("|'\"\\:/*<>").find(c) != std::string_view::npos) c = '_';
  }
  return name;
}

void FitNames(std::vector<std::string>& names) {
  for (std::string& name : names) name = FittedName(name);
}

// The action that MySQL gets for a SQLite action word (the host's mapping: SET NULL needs
// nullable columns, SET DEFAULT becomes SET NULL where that has the same effect, which on the
// tests' foreign-key columns, none with a default, is where they are nullable).
std::string MappedAction(const std::string& action, bool columns_nullable) {
  // For a key on two columns of which one is NOT NULL, SET NULL becomes NO ACTION; words such as
  // CASCADE pass through unchanged.
  if (action == "SET NULL" || action == "SET DEFAULT") {
    return columns_nullable ? "SET NULL" : "NO ACTION";
  }
  return action;
}

// The lines of `expected` missing from `actual` and those of `actual` not expected, named by
// what they are.
void AddLineDifferences(const std::string& what, std::vector<std::string> expected,
                        std::vector<std::string> actual, std::vector<std::string>& differences) {
  // set_difference needs sorted input, and the parameters are copies, so the callers' order is
  // untouched and plays no part in the result. Duplicates count: a line expected twice but present
  // once is reported missing once.
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                      std::back_inserter(missing));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  // An item that changed shows up twice, its old line as missing and its new line as not expected.
  for (const std::string& line : missing) differences.push_back(what + " missing: " + line);
  for (const std::string& line : extra) differences.push_back(what + " not expected: " + line);
}

// The differences of the rows of the tables (or views) of the same name.
void AddRowDifferences(const std::vector<DumpTable>& expected, const std::vector<DumpTable>& actual,
                       double tolerance, std::vector<std::string>& differences) {
  for (const DumpTable& table : expected) {
    for (const DumpTable& target : actual) {
      // A table without a counterpart adds nothing here; both callers compare the TableLines of
      // the two sides as well.
      if (target.name != table.name) continue;
      for (std::string& difference : CompareRows(table, target, tolerance)) {
        differences.push_back(std::move(difference));
      }
    }
  }
}

}  // namespace

// Names are fitted wherever they occur, in tables, views, indexes and both ends of foreign keys,
// so that references between the parts still match after the change.
DatabaseDump SourceDump(const std::string& path) {
  DatabaseDump dump = SqliteDatabase(path).Dump();
  for (auto* tables : {&dump.tables, &dump.views}) {
    for (DumpTable& table : *tables) {
      table.name = FittedName(table.name);
      FitNames(table.columns);
    }
  }
  for (DumpIndex& index : dump.indexes) {
    index.table = FittedName(index.table);
    index.name = FittedName(index.name);
    FitNames(index.columns);
  }
  for (DumpForeignKey& key : dump.foreign_keys) {
    key.table = FittedName(key.table);
    key.referenced_table = FittedName(key.referenced_table);
    FitNames(key.columns);
    FitNames(key.referenced_columns);
  }
  return dump;
}

// `source` must come from SourceDump: its view names are already fitted and so can match those in
// the target.
DatabaseDump TargetDump(const MariaDbServer& server, const DatabaseDump& source) {
  std::set<std::string> ordered_views;
  for (const DumpTable& view : source.views) {
    if (view.ordered) ordered_views.insert(view.name);
  }
  return DumpMariaDb(server, MariaDbServer::kDatabase, ordered_views);
}

std::vector<DumpForeignKey> MappedForeignKeys(const DatabaseDump& source,
                                              const MariaDbServer& server) {
  std::vector<DumpForeignKey> mapped = source.foreign_keys;
  for (DumpForeignKey& key : mapped) {
    bool nullable = true;
    // One NOT NULL column settles the result for the whole key, and the short-circuit then spares
    // the remaining queries. An answer other than YES, an empty one included, counts as not
    // nullable.
    for (const std::string& column : key.columns) {
      nullable =
          nullable && server.Query(PreparedStatement(
                          "SELECT IS_NULLABLE FROM information_schema.COLUMNS"
                          " WHERE TABLE_SCHEMA = " +
                          MariaDbServer::SqlLiteral(MariaDbServer::kDatabase) +
                          " AND TABLE_NAME = " + MariaDbServer::SqlLiteral(key.table) +
                          " AND COLUMN_NAME = " + MariaDbServer::SqlLiteral(column))) == "YES\n";
    }
    // Both actions depend on the same columns, so one nullability result serves for both.
    key.on_delete = MappedAction(key.on_delete, nullable);
    key.on_update = MappedAction(key.on_update, nullable);
  }
  return mapped;
}

std::vector<DumpIndex> WithoutForeignKeyIndexes(const DatabaseDump& target) {
  std::vector<DumpIndex> kept;
  for (const DumpIndex& index : target.indexes) {
    bool made_for_key = false;
    for (const DumpForeignKey& key : target.foreign_keys) {
      // All four conditions must hold for an index to be dropped. A unique index stays, and so
      // does one on (a) when the key of that name is on (a, b), because the column lists must be
      // equal.
      made_for_key = made_for_key || (!index.unique && key.table == index.table &&
                                      key.name == index.name && key.columns == index.columns);
    }
    if (!made_for_key) kept.push_back(index);
  }
  return kept;
}

// Works in one direction only: a table that exists just in `to` is not reported. Callers that care
// about extra tables have to compare the other way round too.
std::vector<std::string> TableRowDifferences(const DatabaseDump& from, const DatabaseDump& to) {
  std::vector<std::string> differences;
  for (const DumpTable& table : from.tables) {
    bool found = false;
    for (const DumpTable& target : to.tables) {
      if (target.name != table.name) continue;
      found = true;
      for (std::string& difference : CompareRows(table, target)) {
        differences.push_back(std::move(difference));
      }
    }
    if (!found) differences.push_back("\"" + table.name + "\": not in the target");
  }
  return differences;
}

// `source` is the expected side and must already carry fitted names, or each renamed table would
// be reported as both missing and not expected.
std::vector<std::string> SourceDifferences(const DatabaseDump& source, const DatabaseDump& target,
                                           const MariaDbServer& server) {
  std::vector<std::string> differences;
  AddLineDifferences("table", TableLines(source.tables), TableLines(target.tables), differences);
  AddRowDifferences(source.tables, target.tables, 0, differences);
  // Only the target is filtered, because the indexes that MariaDB adds for foreign keys have no
  // counterpart in SQLite.
  AddLineDifferences("index", IndexLines(source.indexes),
                     IndexLines(WithoutForeignKeyIndexes(target)), differences);
  AddLineDifferences("foreign key", ForeignKeyLines(MappedForeignKeys(source, server)),
                     ForeignKeyLines(target.foreign_keys), differences);
  AddLineDifferences("view", TableLines(source.views), TableLines(target.views), differences);
  // The engines compute differently (SQLite adds decimals as doubles), so computed numbers of
  // views may differ in their last digits.
  AddRowDifferences(source.views, target.views, 1e-12, differences);
  return differences;
}

// Both sides are dumps of targets, so nothing is mapped or filtered: an index made for a foreign
// key has to be present in both.
std::vector<std::string> TargetDifferences(const DatabaseDump& expected,
                                           const DatabaseDump& actual) {
  std::vector<std::string> differences;
  AddLineDifferences("table", TableLines(expected.tables), TableLines(actual.tables), differences);
  AddRowDifferences(expected.tables, actual.tables, 0, differences);
  AddLineDifferences("index", IndexLines(expected.indexes), IndexLines(actual.indexes),
                     differences);
  AddLineDifferences("foreign key", ForeignKeyLines(expected.foreign_keys),
                     ForeignKeyLines(actual.foreign_keys), differences);
  AddLineDifferences("view", TableLines(expected.views), TableLines(actual.views), differences);
  // The tolerance is 0, unlike the 1e-12 used against the source, because the same engine computed
  // both sides.
  AddRowDifferences(expected.views, actual.views, 0, differences);
  return differences;
}

}  // namespace zel_e2e
