// The names that a view's SELECT can use, and what each one names: the sources of its FROM
// list (tables and views of the target, under their aliases, with the columns that USING gives
// to an earlier source), each column name bound to one source as SQLite binds it, and the
// aliases of the select list. It also keeps what the name resolution reads from a view: the
// source IDs and the column references, in the order they are met.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/views/source_catalog.h"
#include "host/views/sql_select_parser.h"
#include "host/views/view_items.h"
#include "model/database_info.h"
#include "model/ordered_map.h"
#include "platform/text.h"
#include "query/field_object.h"
#include "query/query_info.h"

// A column of the FROM list: the index of its source and the column's index there.
struct ZelViewBinding {
  size_t entry;
  size_t column;
};

class CZelViewScope {
 public:
  // `self` is the view being read, which is never a source of its own; `collations` (may be
  // null: every column BINARY) are SQLite's collations of the sources' columns. Both must
  // outlive the scope, and so must `target`.
  CZelViewScope(const CZelDatabaseInfo& target, const CZelQueryInfo& self,
                const CZelSourceCollations* collations, CZelViewSourceCache* shared = nullptr);

  // Looks up the sources of `select`'s FROM list in order and checks their USING columns,
  // recording each source's ID. Refuses (CZelSqlReadError) a source that is the view itself,
  // not among the target's tables and views or not selected, and USING that SQLite and MySQL
  // would not read alike.
  void ReadSources(const ZelSqlSelect& select);
  // Records the aliases of `select`'s list, which must outlive the scope.
  void ReadAliases(const ZelSqlSelect& select);

  // The sources in FROM order.
  const std::vector<ZelViewSource>& Sources() const { return entries_; }
  // The column that `binding` (of this scope) names.
  const ZelViewSourceColumn& Column(const ZelViewBinding& binding) const {
    return entries_[binding.entry].columns[binding.column];
  }
  // The columns of each USING, the left one and the right one, in FROM order.
  const std::vector<std::pair<ZelViewBinding, ZelViewBinding>>& UsingBindings() const {
    return using_bindings_;
  }

  // The column that `column` (a kColumn expression) names among the first `visible` sources,
  // bound as SQLite binds it; nullopt when no source has it and it has no qualifier. Refuses
  // an ambiguous name, and a qualified one that its source lacks.
  std::optional<ZelViewBinding> Bind(const ZelSqlExpr& column, size_t visible) const;
  // The source among the first `visible` that `qualifier` names; refuses none or several.
  size_t QualifiedEntry(const std::string& qualifier, size_t visible) const;
  // The expression of the select list under the alias `name` (letter case ignored); null if
  // none.
  const ZelSqlExpr* FindAlias(const std::string& name) const;

  // The item of the column `binding` as `written` (with its qualifier when `qualified`), whose
  // column reference it records. Refuses a column that is not selected for the target.
  std::unique_ptr<CZelViewColumnItem> ColumnItem(const ZelViewBinding& binding,
                                                 const ZelString& written, bool qualified);
  // The item of "*" (`entry` null) or of "entry.*".
  std::unique_ptr<CZelViewColumnItem> StarItem(const ZelViewSource* entry) const;
  // The source as a FROM item: the table, under its alias when it has one.
  std::unique_ptr<SelectItem> SourceItem(const ZelViewSource& entry) const;
  // Records that the view reads `field` of `table` (empty when written without a qualifier);
  // each pair once, letter case ignored.
  void AddColumnRef(const ZelString& table, const ZelString& field);

  // Hands the source IDs and column references to `query` (SourceIDs, ColumnRefs).
  void MoveInto(CZelQueryInfo& query);

 private:
  // Checks USING of the source `right` against the columns of both sides and marks the right
  // side's columns as given to the left.
  void ReadUsing(const ZelSqlSource& source, size_t right);

  CZelViewSourceCatalog catalog_;
  std::vector<ZelViewSource> entries_;
  std::vector<std::pair<ZelViewBinding, ZelViewBinding>> using_bindings_;
  std::vector<std::pair<ZelString, const ZelSqlExpr*>> aliases_;
  CZelOrderedMap<ZelString> source_ids_;
  CZelOrderedMap<std::unique_ptr<CFieldObject>> column_refs_;
};
