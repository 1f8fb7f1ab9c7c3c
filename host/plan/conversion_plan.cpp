#include "host/plan/conversion_plan.h"

#include <algorithm>
#include <cctype>

#include "host/base/sentence_text.h"
#include "host/mapping/foreign_key_mapping.h"
#include "host/mapping/mysql_names.h"
#include "host/mapping/table_mapping.h"
#include "host/source/column_scan.h"

namespace {

std::string NameList(const std::vector<std::string>& names) {
  std::string out = "(";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + Quoted(names[i]);
  return out + ")";
}

// The names of the primary key's columns, in key order.
std::vector<std::string> PrimaryKeyNames(const ZelSourceTable& table) {
  std::vector<std::string> names;
  for (int c : PrimaryKeyColumns(table))
    names.push_back(table.columns[static_cast<size_t>(c)].name);
  return names;
}

bool StartsWith(const std::vector<std::string>& list, const std::vector<int>& wanted,
                const ZelSourceTable& table) {
  if (list.size() < wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (SourceColumnIndex(table, list[i]) != wanted[i]) return false;
  }
  return true;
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
    std::string what = "The index " + Quoted(index.name) + " of the table " + Quoted(table.name);
    if (index.has_expressions) {
      warnings.push_back(what + " indexes expressions, which MySQL indexes differently; it is not "
                                "written.");
      continue;
    }
    std::string name_error = CheckMySQLName(index.name, "index", table.name);
    if (!name_error.empty()) {
      errors.push_back(name_error);
      continue;
    }
    bool unique = index.unique;
    if (index.partial) {
      warnings.push_back(what + " has a WHERE clause, which MySQL indexes do not have; it is "
                                "written for all rows" +
                         (unique ? " and without UNIQUE." : "."));
      unique = false;
    }
    plan.indexes.push_back({index.name, index.columns, index.descending, unique});
  }
}

// A foreign key is written only when MySQL will take it with the data as it is.
bool CheckForeignKey(CZelSQLiteSource& source, const ZelTablePlan& child,
                     const ZelSourceForeignKey& key, const std::vector<ZelTablePlan>& tables,
                     int parent_index, std::vector<std::string>& warnings) {
  std::string what = "The foreign key of the table " + Quoted(child.source.name) + " on " +
                     NameList(key.columns);
  if (parent_index < 0) {
    warnings.push_back(what + " refers to the table " + Quoted(key.referenced_table) +
                       ", which is not converted; it is not written.");
    return false;
  }
  const ZelTablePlan& parent = tables[static_cast<size_t>(parent_index)];
  std::vector<int> parent_columns;
  for (size_t i = 0; i < key.columns.size(); ++i) {
    int c = SourceColumnIndex(child.source, key.columns[i]);
    int p = i < key.referenced_columns.size()
                ? SourceColumnIndex(parent.source, key.referenced_columns[i])
                : -1;
    if (c < 0 || p < 0) {
      warnings.push_back(what + " refers to columns that the table " +
                         Quoted(key.referenced_table) + " does not have; it is not written.");
      return false;
    }
    if (child.columns[static_cast<size_t>(c)].index_prefix > 0 ||
        parent.columns[static_cast<size_t>(p)].index_prefix > 0) {
      warnings.push_back(what + " joins columns too long for a whole index; it is not written.");
      return false;
    }
    parent_columns.push_back(p);
  }
  // InnoDB wants an index of the referenced table that begins with the referenced columns.
  bool indexed = parent.primary_key && StartsWith(PrimaryKeyNames(parent.source), parent_columns,
                                                  parent.source);
  for (const auto& index : parent.indexes) {
    indexed = indexed || StartsWith(index.columns, parent_columns, parent.source);
  }
  if (!indexed) {
    warnings.push_back(what + " refers to columns of the table " + Quoted(key.referenced_table) +
                       " that no key or index begins with; it is not written.");
    return false;
  }
  int64_t orphans = source.CountOrphans(child.source, key);
  if (orphans > 0) {
    warnings.push_back(what + " is not written: " + std::to_string(orphans) +
                       (orphans == 1 ? " row refers" : " rows refer") + " to no row of the table " +
                       Quoted(key.referenced_table) + ", which MySQL would refuse.");
    return false;
  }
  return true;
}

// The warnings for a column of `table` that a foreign key turned from text into binary.
void WarnIfMadeBinary(const ZelSourceTable& table, const std::string& name,
                      const ZelMappedColumn& before, const ZelMappedColumn& after,
                      std::vector<std::string>& warnings) {
  if (before.kind == ZelTargetKind::kBinary || after.kind != ZelTargetKind::kBinary) return;
  const ZelSourceColumn& column =
      table.columns[static_cast<size_t>(SourceColumnIndex(table, name))];
  std::string what = "The column " + Quoted(column.name) + " of the table " + Quoted(table.name);
  warnings.push_back(what + " is joined by a foreign key to a key written as binary; it is "
                     "written as " + after.TypeText() + " so that both compare alike.");
  if (before.default_value.kind != after.default_value.kind && column.default_text) {
    warnings.push_back("The default " + *column.default_text + " of the column " +
                       Quoted(column.name) + " of the table " + Quoted(table.name) +
                       " is dropped: defaults of binary columns are not carried.");
  }
}

}  // namespace

ZelConversionPlan PlanConversion(CZelSQLiteSource& source, const ZelPlanOptions& options) {
  ZelConversionPlan plan;
  std::vector<ZelSourceTable> all = source.ReadTables();
  std::vector<ZelTablePlan> tables;  // in source order until sorted
  for (const auto& name : options.tables) {
    bool found = std::any_of(all.begin(), all.end(), [&](const auto& t) { return t.name == name; });
    if (!found) {
      plan.errors.push_back("The table " + Quoted(name) + " given with --tables is not in the "
                            "database " + Quoted(source.Path()) + ".");
    }
  }
  for (auto& table : all) {
    if (!options.tables.empty() && std::find(options.tables.begin(), options.tables.end(),
                                             table.name) == options.tables.end()) {
      continue;
    }
    ZelTablePlan t;
    t.source = std::move(table);
    tables.push_back(std::move(t));
  }

  for (auto& t : tables) {
    const ZelSourceTable& table = t.source;
    std::string name_error = CheckMySQLName(table.name, "table", "");
    if (!name_error.empty()) plan.errors.push_back(name_error);
    if (table.is_virtual) {
      plan.warnings.push_back("The table " + Quoted(table.name) + " is a virtual table; its rows "
                              "are written into a plain table.");
    }
    for (const auto& column : table.columns) {
      if (column.generated) {
        plan.warnings.push_back("The column " + Quoted(column.name) + " of the table " +
                                Quoted(table.name) + " is computed in SQLite; its values are "
                                "written as plain values.");
      }
    }
    std::vector<ZelColumnScan> scans = ScanTable(source, table);
    t.rows = scans.empty() ? 0 : scans[0].rows;
    t.columns = MapTable(table, scans, options.mapping);
    for (const auto& column : t.columns) {
      plan.warnings.insert(plan.warnings.end(), column.warnings.begin(), column.warnings.end());
      plan.errors.insert(plan.errors.end(), column.errors.begin(), column.errors.end());
    }
    PlanIndexes(t, plan.warnings, plan.errors);
  }

  // Foreign keys, once every table is mapped.
  for (auto& t : tables) {
    for (size_t k = 0; k < t.source.foreign_keys.size(); ++k) {
      const ZelSourceForeignKey& key = t.source.foreign_keys[k];
      int parent = -1;
      for (size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].source.name == key.referenced_table) parent = static_cast<int>(i);
      }
      if (!CheckForeignKey(source, t, key, tables, parent, plan.warnings)) continue;
      std::string what =
          "The foreign key of the table " + Quoted(t.source.name) + " on " + NameList(key.columns);
      bool nullable = true, defaults_null = true;
      for (const auto& name : key.columns) {
        const ZelMappedColumn& c =
            t.columns[static_cast<size_t>(SourceColumnIndex(t.source, name))];
        nullable = nullable && c.nullable;
        defaults_null = defaults_null && (c.default_value.kind == ZelMappedDefault::Kind::kNone ||
                                          c.default_value.kind == ZelMappedDefault::Kind::kNull);
      }
      ZelForeignKeyPlan fk;
      fk.source_index = k;
      fk.referenced_table = static_cast<size_t>(parent);
      fk.on_update = MapForeignAction(key.on_update, what, nullable, defaults_null, plan.warnings);
      fk.on_delete = MapForeignAction(key.on_delete, what, nullable, defaults_null, plan.warnings);
      t.foreign_keys.push_back(fk);
    }
  }
  // Both sides of every foreign key get one type; widening one key may widen others.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& t : tables) {
      for (auto it = t.foreign_keys.begin(); it != t.foreign_keys.end();) {
        const ZelSourceForeignKey& key = t.source.foreign_keys[it->source_index];
        ZelTablePlan& parent = tables[it->referenced_table];
        bool compatible = true;
        for (size_t i = 0; i < key.columns.size() && compatible; ++i) {
          ZelMappedColumn& c =
              t.columns[static_cast<size_t>(SourceColumnIndex(t.source, key.columns[i]))];
          ZelMappedColumn& p = parent.columns[static_cast<size_t>(
              SourceColumnIndex(parent.source, key.referenced_columns[i]))];
          ZelMappedColumn c_before = c, p_before = p;
          ZelReconcile r = ReconcileForeignKeyTypes(p, c);
          if (r == ZelReconcile::kChanged) {
            WarnIfMadeBinary(t.source, key.columns[i], c_before, c, plan.warnings);
            WarnIfMadeBinary(parent.source, key.referenced_columns[i], p_before, p,
                             plan.warnings);
          }
          if (r == ZelReconcile::kIncompatible) compatible = false;
          if (r == ZelReconcile::kChanged) changed = true;
        }
        if (compatible) {
          ++it;
          continue;
        }
        plan.warnings.push_back("The foreign key of the table " + Quoted(t.source.name) + " on " +
                                NameList(key.columns) + " joins columns of different kinds (such "
                                "as a number and a text), which MySQL does not join; it is not "
                                "written.");
        it = t.foreign_keys.erase(it);
      }
    }
  }

  // Creation order: a table after the tables it refers to, else source order. A reference to
  // the table itself, or one that closes a cycle, is deferred.
  std::vector<bool> placed(tables.size(), false);
  std::vector<size_t> order;
  while (order.size() < tables.size()) {
    bool progress = false;
    for (size_t i = 0; i < tables.size() && !progress; ++i) {
      if (placed[i]) continue;
      bool ready = true;
      for (auto& fk : tables[i].foreign_keys) {
        if (fk.referenced_table == i) fk.deferred = true;
        if (!fk.deferred && !placed[fk.referenced_table]) ready = false;
      }
      if (ready) {
        placed[i] = true;
        order.push_back(i);
        progress = true;
      }
    }
    if (progress) continue;
    // A cycle: the first waiting table goes next, its references to waiting tables deferred.
    for (size_t i = 0; i < tables.size(); ++i) {
      if (placed[i]) continue;
      for (auto& fk : tables[i].foreign_keys) {
        if (!placed[fk.referenced_table]) fk.deferred = true;
      }
      break;
    }
  }
  std::vector<size_t> new_position(tables.size());
  for (size_t p = 0; p < order.size(); ++p) new_position[order[p]] = p;
  for (size_t p = 0; p < order.size(); ++p) {
    plan.tables.push_back(std::move(tables[order[p]]));
    for (auto& fk : plan.tables.back().foreign_keys) {
      fk.referenced_table = new_position[fk.referenced_table];
    }
  }

  if (options.views) {
    plan.views = source.ReadViews();
    for (const auto& view : plan.views) {
      std::string name_error = CheckMySQLName(view.name, "view", "");
      if (!name_error.empty()) plan.errors.push_back(name_error);
    }
  }
  return plan;
}
