#include "host/plan/conversion_plan.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "host/base/sentence_text.h"
#include "host/mapping/mysql_names.h"
#include "host/mapping/table_mapping.h"
#include "host/plan/creation_order.h"
#include "host/plan/foreign_key_plan.h"
#include "host/plan/index_fit.h"
#include "host/plan/nocase_keys.h"
#include "host/plan/source_tables.h"
#include "host/source/column_scan.h"
#include "host/source/integer_set.h"
#include "host/source/table_scans.h"

namespace {

constexpr size_t kMaxNameLength = 64;

// The name of the index that SQLite makes for a UNIQUE constraint, "sqlite_autoindex_<table>_<n>",
// which the user never gave, made one that MySQL takes where it is not: the table's part cut so
// that the whole has 64 characters at most. The number keeps the names of one table apart, and
// no name the user gives starts with "sqlite_" (SQLite refuses such names).
std::string ConstraintIndexName(const std::string& name, const std::string& table) {
  if (CheckMySQLName(name, "index", table).empty()) return name;
  const ZelString wide = zel::FromUtf8(name);
  const size_t tail = wide.rfind(u'_');
  const ZelString number = tail == ZelString::npos ? ZelString() : wide.substr(tail);
  const ZelString head = u"sqlite_autoindex_";
  if (head.size() + number.size() >= kMaxNameLength) return name;
  ZelString cut = zel::FromUtf8(table).substr(0, kMaxNameLength - head.size() - number.size());
  // A character beyond U+FFFF is not cut in two (a table's name cannot hold one anyway).
  if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF) cut.pop_back();
  return zel::ToUtf8(head + cut + number);
}

void PlanIndexes(ZelTablePlan& plan, std::vector<std::string>& warnings,
                 std::vector<std::string>& errors) {
  const ZelSourceTable& table = plan.source;
  std::vector<std::string> key = PrimaryKeyNames(table);
  bool refused = std::any_of(plan.columns.begin(), plan.columns.end(),
                             [](const auto& c) { return c.primary_key_refused; });
  plan.primary_key = !key.empty() && !refused;
  if (!key.empty() && refused) {
    plan.indexes.push_back({"sqlite_primary_key", key, std::vector<bool>(key.size(), false), true});
  }
  for (const auto& index : table.indexes) {
    if (index.origin == ZelSourceIndex::Origin::kPrimaryKey) continue;
    const std::string name = index.origin == ZelSourceIndex::Origin::kUnique
                                 ? ConstraintIndexName(index.name, table.name)
                                 : index.name;
    std::string what = "The index " + Quoted(name) + " of the table " + Quoted(table.name);
    if (index.has_expressions) {
      warnings.push_back(what +
                         " indexes expressions, which MySQL indexes differently; it is not "
                         "written.");
      continue;
    }
    std::string name_error = CheckMySQLName(name, "index", table.name);
    if (!name_error.empty()) {
      errors.push_back(name_error);
      continue;
    }
    bool unique = index.unique;
    if (index.partial) {
      warnings.push_back(what +
                         " has a WHERE clause, which MySQL indexes do not have; it is "
                         "written for all rows" +
                         (unique ? " and without UNIQUE." : "."));
      unique = false;
    }
    plan.indexes.push_back({name, index.columns, index.descending, unique});
  }
}

// Memory that the sets of key values may hold together; past it, a column's key is checked by
// SQL alone.
constexpr int64_t kValueSetBytes = int64_t{16} << 20;

// The plan of the readable table `source_table` from the scan of its columns `scans`: its name
// checked, its columns mapped, its primary key, indexes and unique NOCASE keys, and its
// AUTO_INCREMENT counter; what it finds goes into `warnings` and `errors`.
ZelTablePlan PlanTable(CZelSQLiteSource& source, ZelSourceTable source_table,
                       const std::vector<ZelColumnScan>& scans, const ZelMappingOptions& mapping,
                       std::vector<std::string>& warnings, std::vector<std::string>& errors) {
  ZelTablePlan t;
  t.source = std::move(source_table);
  const ZelSourceTable& table = t.source;
  std::string name_error = CheckMySQLName(table.name, "table", "");
  if (!name_error.empty()) errors.push_back(name_error);
  for (const auto& column : table.columns) {
    if (column.generated) {
      warnings.push_back("The column " + Quoted(column.name) + " of the table " +
                         Quoted(table.name) +
                         " is computed in SQLite; its values are "
                         "written as plain values.");
    }
  }
  t.rows = scans.empty() ? 0 : scans[0].rows;
  t.columns = MapTable(table, scans, mapping);
  for (const auto& column : t.columns) {
    warnings.insert(warnings.end(), column.warnings.begin(), column.warnings.end());
    errors.insert(errors.end(), column.errors.begin(), column.errors.end());
  }
  PlanIndexes(t, warnings, errors);
  KeepNoCaseKeysUnique(source, t, scans, mapping, warnings);
  WarnIndexCollations(t, warnings);
  if (table.sequence && *table.sequence > 0 && table.rowid_alias >= 0 &&
      t.columns[static_cast<size_t>(table.rowid_alias)].auto_increment) {
    if (*table.sequence < INT64_MAX) {
      t.next_auto_increment = *table.sequence + 1;
    } else {
      warnings.push_back("The AUTOINCREMENT sequence of the table " + Quoted(table.name) +
                         " has given out the largest number; MySQL's counter is left as "
                         "the rows set it.");
    }
  }
  return t;
}

}  // namespace

ZelConversionPlan PlanConversion(CZelSQLiteSource& source, const ZelPlanOptions& options) {
  ZelConversionPlan plan;
  // Only the selected tables are read; the names of all tell a key to a table not converted
  // from one to a table that does not exist.
  ZelSelectedTables selected =
      ReadSelectedTables(source, options.tables, plan.warnings, plan.errors);
  // Every selected table is scanned once, on the threads given, before any is planned.
  CZelMemoryBudget value_set_budget(kValueSetBytes);
  std::vector<ZelTableScanResult> scanned = ScanTables(
      source, ForeignKeyScanRequests(selected.tables), options.threads, value_set_budget);

  std::vector<ZelTablePlan> tables;            // in source order until sorted
  std::vector<ZelColumnValueSets> value_sets;  // one entry per entry of `tables`
  for (size_t r = 0; r < selected.tables.size(); ++r) {
    const ZelSourceTable& source_table = selected.tables[r];
    if (scanned[r].error) {
      try {
        std::rethrow_exception(scanned[r].error);
      } catch (const CZelSQLiteError& error) {
        // What this table alone needs to read its rows is missing (a collating sequence of its
        // key, a virtual table's content table): that table is left out, the others convert.
        if (!error.OfOneObject()) throw;
        plan.warnings.push_back(
            std::string(source_table.is_virtual ? "The virtual table " : "The table ") +
            Quoted(source_table.name) + " cannot be read in SQLite (" + error.Reason() +
            "); it is left out.");
        continue;
      }
    }
    value_sets.push_back(std::move(scanned[r].value_sets));
    const std::vector<ZelColumnScan> scans = std::move(scanned[r].columns);
    tables.push_back(PlanTable(source, std::move(selected.tables[r]), scans, options.mapping,
                               plan.warnings, plan.errors));
  }

  // Foreign keys, once every table is mapped; both sides of every key get one type.
  PlanForeignKeys(source, tables, value_sets, selected.all_names, plan.warnings);
  value_sets.clear();  // their memory is not needed further
  UnifyForeignKeyTypes(tables, options.mapping, plan.warnings);

  // Every index within InnoDB's limits and every unique key unique on MySQL, once the types
  // are final; a foreign key over columns that an index now covers in part is left out.
  for (auto& t : tables) FitIndexes(source, t, options.mapping, plan.warnings);
  FitForeignKeys(tables, options.mapping, plan.warnings);

  plan.tables = InCreationOrder(std::move(tables));

  if (options.views) {
    plan.views = source.ReadViews();
    for (const auto& view : plan.views) {
      std::string name_error = CheckMySQLName(view.name, "view", "");
      if (!name_error.empty()) plan.errors.push_back(name_error);
    }
  }
  return plan;
}
