/*
 * Decides which of the source's foreign keys reach the plan and what column types they need, in
 * passes over one shared vector of tables. ForeignKeyScanRequests comes before the scan and asks
 * for the column values that later spare PlanForeignKeys a query. PlanForeignKeys then tests the
 * keys against tables, indexes and rows and adds the accepted ones to the table's foreign_keys;
 * UnifyForeignKeyTypes retypes columns or removes keys, and FitForeignKeys removes those whose
 * indexes do not fit. The later passes look columns up without checking the result, because
 * CheckForeignKey has already found them and filled in the referenced columns. A planned key holds
 * positions in the vector of tables, so that vector must keep its order from one pass to the next.
 */
#include "host/plan/foreign_key_plan.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <tuple>

#include "host/base/sentence_text.h"
#include "host/mapping/foreign_key_mapping.h"
#include "host/plan/index_fit.h"
#include "host/plan/source_tables.h"

namespace {

// The quoted names with commas between them in one pair of parentheses, for warnings: two columns
// a and b give an opening parenthesis, a, comma, b, closing parenthesis.
std::string NameList(const std::vector<std::string>& names) {
  std::string out = "(";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + Quoted(names[i]);
  return out + ")";
}

// Whether the column names in `list` begin with the columns whose positions are in `wanted`, in
// the same order. An index on (a, b, c) begins with (a, b) but not with (b, a). Names are turned
// into positions by SourceColumnIndex first, so the comparison follows its rule for matching names
// and not plain string equality.
bool StartsWith(const std::vector<std::string>& list, const std::vector<int>& wanted,
                const ZelSourceTable& table) {
  if (list.size() < wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (SourceColumnIndex(table, list[i]) != wanted[i]) return false;
  }
  return true;
}

// Whether the sets of values show that no row refers to nothing: the key's column holds no
// value, or all its values are among those of the referenced column. Where the sets cannot
// tell, the query counts.
bool SetsShowNoOrphans(const std::optional<CZelIntegerSet>& child,
                       const std::optional<CZelIntegerSet>& parent) {
  // No set for the key's column means that nothing is known about its values, which is different
  // from an empty set. An empty one settles the matter even when the referenced column has no set.
  if (!child) return false;
  if (child->Empty()) return true;
  // With child values {1, 3} and parent values {1, 2, 3} this is true and no count is needed; with
  // {1, 4} it is false and the caller runs the query, which also gives the number for the warning.
  return parent && child->IsSubsetOf(*parent);
}

// A foreign key is written only when MySQL will take it with the data as it is.
// A key written without a column list gets the referenced table's primary key as its columns.
// `child_sets` and `parent_sets` are the sets of values of the two tables' columns.
bool CheckForeignKey(CZelSQLiteSource& source, ZelTablePlan& child, ZelSourceForeignKey& key,
                     const std::vector<ZelTablePlan>& tables, int parent_index, bool parent_exists,
                     const ZelColumnValueSets& child_sets, const ZelColumnValueSets& parent_sets,
                     std::vector<std::string>& warnings) {
  std::string what =
      "The foreign key of the table " + Quoted(child.source.name) + " on " + NameList(key.columns);
  // Must come before the parent is looked up, since a negative index has no entry in `tables`.
  // `parent_exists` changes only the wording.
  if (parent_index < 0) {
    warnings.push_back(
        what + " refers to the table " + Quoted(key.referenced_table) +
        (parent_exists ? ", which is not converted" : ", which is not in the database") +
        "; it is not written.");
    return false;
  }
  const ZelTablePlan& parent = tables[static_cast<size_t>(parent_index)];
  // The names are stored in the source key itself, because the orphan query and the later passes
  // read key.referenced_columns as if the key had been written with a list.
  if (key.to_primary_key) {
    key.referenced_columns = PrimaryKeyNames(parent.source);
    if (key.referenced_columns.size() != key.columns.size()) {
      warnings.push_back(
          what + " refers to the primary key of the table " + Quoted(key.referenced_table) +
          ", which " +
          (key.referenced_columns.empty() ? "has none" : "has a different number of columns") +
          "; it is not written.");
      return false;
    }
  }
  std::vector<int> child_columns;
  std::vector<int> parent_columns;
  for (size_t i = 0; i < key.columns.size(); ++i) {
    int c = SourceColumnIndex(child.source, key.columns[i]);
    // A list of referenced columns shorter than the key's own gives -1 for the columns without a
    // partner, so the key is left out below instead of reading past the end of the list.
    int p = i < key.referenced_columns.size()
                ? SourceColumnIndex(parent.source, key.referenced_columns[i])
                : -1;
    if (c < 0 || p < 0) {
      warnings.push_back(what + " refers to columns that the table " +
                         Quoted(key.referenced_table) + " does not have; it is not written.");
      return false;
    }
    // A mapped column with an index prefix can be indexed only in part, and one such column on
    // either side is enough to leave the key out.
    if (child.columns[static_cast<size_t>(c)].index_prefix > 0 ||
        parent.columns[static_cast<size_t>(p)].index_prefix > 0) {
      warnings.push_back(what + " joins columns too long for a whole index; it is not written.");
      return false;
    }
    child_columns.push_back(c);
    parent_columns.push_back(p);
  }
  // InnoDB wants an index of the referenced table that begins with the referenced columns.
  bool indexed = parent.primary_key &&
                 StartsWith(PrimaryKeyNames(parent.source), parent_columns, parent.source);
  // A non-unique index counts too. The index's own prefixes are not looked at here; FitForeignKeys
  // tests them once FitIndexes has set them.
  for (const auto& index : parent.indexes) {
    indexed = indexed || StartsWith(index.columns, parent_columns, parent.source);
  }
  if (!indexed) {
    warnings.push_back(what + " refers to columns of the table " + Quoted(key.referenced_table) +
                       " that no key or index begins with; it is not written.");
    return false;
  }
  // The rows are examined last, when the columns of both sides are known to exist and the key has
  // passed the checks that need no query.
  int64_t orphans = 0;
  try {
    // Sets of single columns say nothing about combinations: a child row (1, 2) has both values
    // present in the parent rows (1, 1) and (2, 2), yet matches neither. Keys of several columns
    // therefore go to the query.
    const bool no_orphans = key.columns.size() == 1 &&
                            SetsShowNoOrphans(child_sets[static_cast<size_t>(child_columns[0])],
                                              parent_sets[static_cast<size_t>(parent_columns[0])]);
    if (no_orphans) {
      // The query is still compiled: a comparison that SQLite cannot make at all leaves the
      // key out as the count would.
      source.CheckOrphanCount(child.source, key);
    } else {
      orphans = source.CountOrphans(child.source, key);
    }
  } catch (const CZelSQLiteError& error) {
    // SQLite cannot compare the columns (a collating sequence it lacks): the key is left out.
    if (!error.OfOneObject()) throw;
    warnings.push_back(what + " cannot be checked in SQLite (" + error.Reason() +
                       "); it is not written.");
    return false;
  }
  if (orphans > 0) {
    warnings.push_back(what + " is not written: " + std::to_string(orphans) +
                       (orphans == 1 ? " row refers" : " rows refer") + " to no row of the table " +
                       Quoted(key.referenced_table) + ", which MySQL would refuse.");
    return false;
  }
  return true;
}

// The warnings for a column of `table` that a foreign key gave another kind of type (a number
// turned text, a text turned binary) or that lost its case-insensitive collation.
void WarnIfRetyped(const ZelSourceTable& table, const std::string& name,
                   const ZelMappedColumn& before, const ZelMappedColumn& after,
                   std::vector<std::string>& warnings) {
  // `name` must be a column of `table`, as the position found is used unchecked; the names of a
  // planned key have passed CheckForeignKey.
  const ZelSourceColumn& column =
      table.columns[static_cast<size_t>(SourceColumnIndex(table, name))];
  std::string what = "The column " + Quoted(column.name) + " of the table " + Quoted(table.name);
  // At most one of these three warnings is given. Binary comes first because it is also a change
  // of kind and would otherwise get the more general text; the collation matters only when the
  // kind stayed the same.
  if (before.kind != ZelTargetKind::kBinary && after.kind == ZelTargetKind::kBinary) {
    warnings.push_back(what +
                       " is joined by a foreign key to a key written as binary; it is "
                       "written as " +
                       after.TypeText() + " so that both compare alike.");
  } else if (before.kind != after.kind) {
    warnings.push_back(what +
                       " is joined by a foreign key to a column of another type; it is "
                       "written as " +
                       after.TypeText() +
                       ", the type of the column it refers "
                       "to, which holds all its values.");
  } else if (before.modifiers.ends_with("_ci") && !after.modifiers.ends_with("_ci")) {
    warnings.push_back(what +
                       " is joined by a foreign key to a column that compares by bytes; "
                       "it is written as " +
                       after.TypeText() + ", with letter case.");
  }
  // Tested apart from the type, so one column can get both warnings. It needs a default in the
  // source, and a default that changes without changing its kind is not reported.
  if (before.default_value.kind != after.default_value.kind && column.default_text) {
    warnings.push_back("The default " + *column.default_text + " of the column " +
                       Quoted(column.name) + " of the table " + Quoted(table.name) +
                       " is dropped: " +
                       (after.kind == ZelTargetKind::kBinary
                            ? std::string("defaults of binary columns are not carried.")
                            : "it is no value of the type " + after.TypeText() + "."));
  }
}

}  // namespace

// Keeps the order that PrimaryKeyColumns gives, which StartsWith depends on. An empty result is
// how CheckForeignKey recognises a table without a primary key.
std::vector<std::string> PrimaryKeyNames(const ZelSourceTable& table) {
  std::vector<std::string> names;
  for (int c : PrimaryKeyColumns(table))
    names.push_back(table.columns[static_cast<size_t>(c)].name);
  return names;
}

std::vector<ZelScanRequest> ForeignKeyScanRequests(const std::vector<ZelSourceTable>& tables) {
  std::vector<std::string> names;
  for (const auto& table : tables) names.push_back(table.name);
  std::vector<ZelScanRequest> requests(tables.size());
  // The address of the caller's element is kept, so `tables` must outlive the requests and must
  // not be resized while they are in use.
  for (size_t i = 0; i < tables.size(); ++i) requests[i].table = &tables[i];
  // Adds a column to its table's request once, however many keys use it. Columns not found (-1)
  // and virtual tables are passed over; a key without sets is counted by the query instead.
  auto gather = [&](size_t table, int column) {
    if (column < 0 || tables[table].is_virtual) return;
    std::vector<int>& columns = requests[table].value_columns;
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
      columns.push_back(column);
    }
  };
  for (size_t i = 0; i < tables.size(); ++i) {
    for (const auto& key : tables[i].foreign_keys) {
      // Only keys of one column can be decided by sets, so gathering values for longer ones would
      // be wasted work.
      if (key.columns.size() != 1) continue;
      const int parent = SourceTableIndex(names, key.referenced_table);
      if (parent < 0) continue;
      const ZelSourceTable& referenced = tables[static_cast<size_t>(parent)];
      int referenced_column = -1;
      // A primary key of several columns leaves `referenced_column` at -1 and nothing is gathered:
      // a key of one column cannot match it, and CheckForeignKey refuses it for the different
      // number of columns.
      if (key.to_primary_key) {
        std::vector<int> primary_key = PrimaryKeyColumns(referenced);
        if (primary_key.size() == 1) referenced_column = primary_key[0];
      } else if (key.referenced_columns.size() == 1) {
        referenced_column = SourceColumnIndex(referenced, key.referenced_columns[0]);
      }
      if (referenced_column < 0) continue;
      gather(i, SourceColumnIndex(tables[i], key.columns[0]));
      gather(static_cast<size_t>(parent), referenced_column);
    }
  }
  return requests;
}

void PlanForeignKeys(CZelSQLiteSource& source, std::vector<ZelTablePlan>& tables,
                     const std::vector<ZelColumnValueSets>& value_sets,
                     const std::vector<std::string>& all_names,
                     std::vector<std::string>& warnings) {
  // Has the same order as `tables`, so a position found in it also serves as an index into
  // `tables` and `value_sets`.
  std::vector<std::string> converted;
  for (const auto& t : tables) converted.push_back(t.source.name);
  for (size_t ti = 0; ti < tables.size(); ++ti) {
    ZelTablePlan& t = tables[ti];
    for (size_t k = 0; k < t.source.foreign_keys.size(); ++k) {
      // A reference and not a copy, since CheckForeignKey may fill in the referenced columns that
      // later passes read from here.
      ZelSourceForeignKey& key = t.source.foreign_keys[k];
      // SQLite finds the referenced table by its name, ASCII letter case ignored.
      int parent = SourceTableIndex(converted, key.referenced_table);
      bool exists = SourceTableIndex(all_names, key.referenced_table) >= 0;
      // Without a parent there is no set to choose; the table's own is passed merely to have a
      // valid reference, and CheckForeignKey returns before reading it.
      const ZelColumnValueSets& parent_sets =
          parent < 0 ? value_sets[ti] : value_sets[static_cast<size_t>(parent)];
      if (!CheckForeignKey(source, t, key, tables, parent, exists, value_sets[ti], parent_sets,
                           warnings)) {
        continue;
      }
      std::string what =
          "The foreign key of the table " + Quoted(t.source.name) + " on " + NameList(key.columns);
      // Both flags hold for the key as a whole: on (a, b) with b NOT NULL, `nullable` ends false.
      // A column with no default counts as defaulting to NULL.
      bool nullable = true, defaults_null = true;
      for (const auto& name : key.columns) {
        const ZelMappedColumn& c =
            t.columns[static_cast<size_t>(SourceColumnIndex(t.source, name))];
        nullable = nullable && c.nullable;
        defaults_null = defaults_null && (c.default_value.kind == ZelMappedDefault::Kind::kNone ||
                                          c.default_value.kind == ZelMappedDefault::Kind::kNull);
      }
      ZelForeignKeyPlan fk;
      // The position in the source list, which differs from the position in the plan once a key is
      // left out: if keys 0 and 2 of three are kept, the plan's second entry has source_index 2.
      fk.source_index = k;
      fk.referenced_table = static_cast<size_t>(parent);
      fk.on_update = MapForeignAction(key.on_update, what, nullable, defaults_null, warnings);
      fk.on_delete = MapForeignAction(key.on_delete, what, nullable, defaults_null, warnings);
      t.foreign_keys.push_back(fk);
    }
  }
}

namespace {

// A column of a table of the plan, for the types it has had.
struct ColumnAt {
  // Positions and not pointers, with the default comparison giving the order that the map of seen
  // types needs.
  size_t table;
  size_t column;
  auto operator<=>(const ColumnAt&) const = default;
};

// The identity of a type for the rounds of UnifyForeignKeyTypes: its text and its kind, so that
// two kinds with the same text stay distinct. A change of the default alone does not count as a
// new type.
std::string TypeState(const ZelMappedColumn& column) {
  return column.TypeText() + "/" + std::to_string(static_cast<int>(column.kind));
}

}  // namespace

void UnifyForeignKeyTypes(std::vector<ZelTablePlan>& tables, const ZelMappingOptions& mapping,
                          std::vector<std::string>& warnings) {
  // Widening one key may widen others; every widening makes a type wider, so a column never
  // comes back to a type it had, except where two keys of one column give it the types of
  // two columns of other kinds in turn (a text and an integer). The key whose change would
  // bring a column back is left out, which ends the rounds; so does a bound on them.
  std::map<ColumnAt, std::set<std::string>> seen;
  std::set<std::string> said;  // a warning once, however many rounds find it
  // Passes on the warnings not given before and empties the list. The set keeps its own copy, so
  // the string can be moved afterwards.
  auto say = [&](std::vector<std::string>& found) {
    for (auto& warning : found) {
      if (said.insert(warning).second) warnings.push_back(std::move(warning));
    }
    found.clear();
  };
  size_t key_count = 0;
  for (const auto& t : tables) key_count += t.foreign_keys.size();
  // Three keys allow 16 rounds. In the last one any change of type is refused, so `changed` stays
  // false and the loop ends there at the latest.
  const size_t max_rounds = 4 * key_count + 4;
  // The starting types count as seen, so a key that would return a column to its first type is
  // caught as well.
  for (size_t ti = 0; ti < tables.size(); ++ti) {
    for (size_t c = 0; c < tables[ti].columns.size(); ++c) {
      seen[{ti, c}].insert(TypeState(tables[ti].columns[c]));
    }
  }
  // One round is not always enough. If C refers to B, B to A, and they are handled in that order,
  // round 1 may agree C with B and then widen B to match A; round 2 widens C after it, and round 3
  // finds nothing to change.
  bool changed = true;
  for (size_t round = 0; changed; ++round) {
    changed = false;
    const bool last_round = round + 1 >= max_rounds;
    for (size_t ti = 0; ti < tables.size(); ++ti) {
      ZelTablePlan& t = tables[ti];
      for (auto it = t.foreign_keys.begin(); it != t.foreign_keys.end();) {
        const ZelSourceForeignKey& key = t.source.foreign_keys[it->source_index];
        ZelTablePlan& parent = tables[it->referenced_table];
        std::string refusal;
        // Held back until the whole key is accepted, so a key that is left out and undone gives no
        // warnings about types its columns did not keep.
        std::vector<std::string> found;
        // The columns as they were before this key's changes, to put back if it is left out.
        std::vector<std::pair<ZelMappedColumn*, ZelMappedColumn>> before;
        // Columns that this key gave a new type. They enter `seen` only if the key is kept;
        // otherwise an undone type would count against later keys.
        std::vector<ColumnAt> touched;
        for (size_t i = 0; i < key.columns.size() && refusal.empty(); ++i) {
          const size_t ci = static_cast<size_t>(SourceColumnIndex(t.source, key.columns[i]));
          const size_t pi =
              static_cast<size_t>(SourceColumnIndex(parent.source, key.referenced_columns[i]));
          ZelMappedColumn& c = t.columns[ci];
          ZelMappedColumn& p = parent.columns[pi];
          // Copied first, because ReconcileForeignKeyTypes changes the two columns in place.
          ZelMappedColumn c_before = c, p_before = p;
          ZelReconcile r = ReconcileForeignKeyTypes(p, c, mapping);
          if (r == ZelReconcile::kIncompatible) {
            refusal = " joins columns that MySQL cannot give one type it indexes whole";
            break;
          }
          before.emplace_back(&c, c_before);
          before.emplace_back(&p, p_before);
          if (r != ZelReconcile::kChanged) continue;
          for (auto [column, at, name, table] :
               {std::tuple{&c, ColumnAt{ti, ci}, &key.columns[i], &t.source},
                std::tuple{&p, ColumnAt{it->referenced_table, pi}, &key.referenced_columns[i],
                           &parent.source}}) {
            const ZelMappedColumn& was = column == &c ? c_before : p_before;
            // Needed because the change may be on one side only. The type of the other side is
            // already in `seen`, and without this test it would be taken for a return to an
            // earlier type.
            if (TypeState(*column) == TypeState(was)) continue;
            // If a column began as type X and one key made it Y, a second key that would make it X
            // again is refused here, as X is among the types seen.
            if (seen[at].count(TypeState(*column)) > 0 || last_round) {
              refusal = " refers to the table " + Quoted(key.referenced_table) +
                        " and would give the column " + Quoted(*name) + " of the table " +
                        Quoted(table->name) + " the type " + column->TypeText() +
                        ", while another foreign key gives that column " + was.TypeText() +
                        "; a column has one type on MySQL";
              break;
            }
            touched.push_back(at);
          }
          if (!refusal.empty()) break;
          WarnIfRetyped(t.source, key.columns[i], c_before, c, found);
          WarnIfRetyped(parent.source, key.referenced_columns[i], p_before, p, found);
        }
        // All columns of the key agreed. A new type on either side asks for another round, since
        // keys handled earlier may share that column.
        if (refusal.empty()) {
          for (const ColumnAt& at : touched) {
            seen[at].insert(TypeState(tables[at.table].columns[at.column]));
            changed = true;
          }
          say(found);
          ++it;
          continue;
        }
        // Backwards, because one column can be recorded twice. In a key of a table to itself, (a,
        // b) to (b, c), b is saved first as referenced column and again, perhaps already changed,
        // as key column; the oldest copy has to be written last.
        for (auto b = before.rbegin(); b != before.rend(); ++b) *b->first = b->second;
        // Goes straight to `warnings`, not through `say`: the key is erased next, so no later
        // round can report it again.
        warnings.push_back("The foreign key of the table " + Quoted(t.source.name) + " on " +
                           NameList(key.columns) + refusal + "; it is not written.");
        it = t.foreign_keys.erase(it);
      }
    }
  }
}

void FitForeignKeys(std::vector<ZelTablePlan>& tables, const ZelMappingOptions& mapping,
                    std::vector<std::string>& warnings) {
  for (auto& t : tables) {
    for (auto it = t.foreign_keys.begin(); it != t.foreign_keys.end();) {
      const ZelSourceForeignKey& key = t.source.foreign_keys[it->source_index];
      const ZelTablePlan& parent = tables[it->referenced_table];
      // The referenced columns need an index that covers them whole; the key's own columns
      // get one from the server where the table's indexes cover them in part.
      std::vector<int> referenced;
      for (const auto& name : key.referenced_columns) {
        referenced.push_back(SourceColumnIndex(parent.source, name));
      }
      // Uses the prefixes that FitIndexes set, so it can refuse a key whose index passed the test
      // by name in CheckForeignKey.
      const bool prefixed = !IndexBeginsWhole(parent, referenced);
      // Begins in lower case for use inside the sentences of FitForeignKeyIndex; the warnings here
      // drop its first three letters and put "The" in their place.
      const std::string what =
          "the foreign key of the table " + Quoted(t.source.name) + " on " + NameList(key.columns);
      if (prefixed) {
        // This case is tested first so that FitForeignKeyIndex, which may make columns narrower,
        // is not called for a key that is left out anyway.
        warnings.push_back("The" + what.substr(3) +
                           " joins columns too long for a whole index; it is not written.");
      } else if (!FitForeignKeyIndex(t, key.columns, what, mapping, warnings)) {
        warnings.push_back("The" + what.substr(3) +
                           " joins columns that together pass InnoDB's limit of " +
                           std::to_string(mapping.server_floor.IndexBytes()) +
                           " bytes for an index; it is not written.");
      } else {
        ++it;
        continue;
      }
      // Reached by both refusals. Erasing gives the next key's iterator, so the loop advances only
      // here or where a key is kept.
      it = t.foreign_keys.erase(it);
    }
  }
}
