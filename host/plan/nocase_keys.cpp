/*
 * Looks for unique keys whose rows SQLite keeps apart but the MySQL collation would merge, and
 * makes the columns behind such a clash compare by bytes. The first function works key by key and
 * changes the planned columns in place, so what one key changes is seen by the keys after it. The
 * second reads the table only and adds warnings. Both find columns by name through
 * SourceColumnIndex.
 */
#include "host/plan/nocase_keys.h"

#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"
#include "host/mapping/general_ci_collation.h"
#include "host/mapping/nocase_collation.h"
#include "host/source/key_duplicates.h"

namespace {

// The key check compares what this returns instead of the column's own value, so two texts with
// the same result count as duplicates.
std::string GeneralCiFold(std::string_view text) { return GeneralCiKey(text); }

}  // namespace

void KeepNoCaseKeysUnique(CZelSQLiteSource& source, ZelTablePlan& table,
                          const std::vector<ZelColumnScan>& scans, const ZelMappingOptions& options,
                          std::vector<std::string>& warnings) {
  const std::string collation = NoCaseCollation(options.charset);
  // Without a collation name there is nothing to look for in the columns: the table stays as it is
  // and no row is read.
  if (collation.empty()) return;
  // A column counts as NOCASE only when its modifiers equal this text exactly, so the code that
  // writes them must spell them the same way.
  const std::string modifiers = "COLLATE " + collation;
  const ZelSourceTable& source_table = table.source;

  // The unique keys: the primary key (when written as one) and the unique indexes.
  struct Key {
    std::string what;
    std::vector<std::string> columns;
  };
  std::vector<Key> keys;
  if (table.primary_key) {
    std::vector<std::string> columns;
    for (int c : PrimaryKeyColumns(source_table)) {
      columns.push_back(source_table.columns[static_cast<size_t>(c)].name);
    }
    keys.push_back({"The primary key of the table " + Quoted(source_table.name), columns});
  }
  for (const auto& index : table.indexes) {
    if (!index.unique) continue;
    keys.push_back(
        {"The unique index " + Quoted(index.name) + " of the table " + Quoted(source_table.name),
         index.columns});
  }

  for (const Key& key : keys) {
    std::vector<ZelKeyPart> parts;
    std::vector<size_t> folded;
    for (const auto& name : key.columns) {
      int c = SourceColumnIndex(source_table, name);
      if (c < 0) continue;
      ZelKeyPart part;
      part.column = source_table.columns[static_cast<size_t>(c)].name;
      // Read from the plan here, not before the loop: a column that an earlier key has switched to
      // bytes no longer matches and joins this key unfolded.
      if (table.columns[static_cast<size_t>(c)].modifiers == modifiers) {
        part.fold = GeneralCiFold;
        folded.push_back(static_cast<size_t>(c));
      }
      parts.push_back(std::move(part));
    }
    // A key without a folded column has nothing to check here, which spares a query over all rows.
    if (folded.empty()) continue;
    std::optional<ZelKeyDuplicate> duplicate = FindKeyDuplicate(source, source_table, parts);
    if (!duplicate) continue;
    std::string names;
    for (size_t i = 0; i < folded.size(); ++i) {
      if (i) names += ", ";
      names += Quoted(source_table.columns[folded[i]].name);
    }
    warnings.push_back(key.what + " holds " + Quoted(duplicate->first) + " and " +
                       Quoted(duplicate->second) + ", which the collation " + collation +
                       " takes as one; its column" + (folded.size() == 1 ? " " : "s ") + names +
                       (folded.size() == 1 ? " is" : " are") +
                       " written to compare by bytes, with letter case, so that every row "
                       "arrives.");
    // Every folded column of the key changes, not only the one that clashed: with `a` and `b` both
    // NOCASE, the rows ("x", "É") and ("x", "e") make both compare by bytes.
    for (size_t c : folded) {
      const std::string what = "The column " + Quoted(source_table.columns[c].name) +
                               " of the table " + Quoted(source_table.name);
      UseBinaryComparison(table.columns[c], scans[c].has_trailing_blank, options, what, warnings);
    }
  }
}

void WarnIndexCollations(const ZelTablePlan& table, std::vector<std::string>& warnings) {
  const ZelSourceTable& source_table = table.source;
  for (const auto& index : source_table.indexes) {
    if (index.has_expressions) continue;  // not written at all, which is said elsewhere
    // Stops at the shorter list, so a column with no collation recorded brings no warning.
    for (size_t i = 0; i < index.columns.size() && i < index.collations.size(); ++i) {
      int c = SourceColumnIndex(source_table, index.columns[i]);
      if (c < 0) continue;
      const ZelSourceColumn& column = source_table.columns[static_cast<size_t>(c)];
      if (EqualsAsciiNoCase(index.collations[i], column.collation)) continue;
      const std::string what =
          index.origin == ZelSourceIndex::Origin::kPrimaryKey
              ? "The primary key of the table " + Quoted(source_table.name)
              : "The index " + Quoted(index.name) + " of the table " + Quoted(source_table.name);
      // One warning for each differing column: an index with two of them is named twice.
      warnings.push_back(what + " compares the column " + Quoted(column.name) + " under " +
                         index.collations[i] + ", the column itself under " + column.collation +
                         "; a MySQL index compares a column as the column does, so it is "
                         "written under the column's collation" +
                         (index.unique ? " and keeps apart values that SQLite's index takes as "
                                         "one."
                                       : "."));
    }
  }
}
