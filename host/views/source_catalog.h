// What a view's FROM list can name: the tables and views of the target with their columns by
// source (SQLite) and target (MySQL) name, the output columns of views read before included.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "host/views/view_constructs.h"
#include "model/database_info.h"
#include "model/table_info.h"
#include "platform/text.h"
#include "query/query_info.h"
#include "query/select_item.h"

// A column of a source: its name on the source (SQLite) and on the target (MySQL).
struct ZelViewSourceColumn {
  ZelString src;
  ZelString target;
  bool selected = true;
  bool integer = false;  // of an integer type on the target
  ZelViewValue value;    // what it holds on both engines
};

// One source of a FROM list.
struct ZelViewSource {
  const CZelSourceInfo* info = nullptr;
  ZelString src_name;  // the info's source name
  ZelString written;   // the table as written in the FROM list
  ZelString alias;     // empty when none
  std::vector<ZelViewSourceColumn> columns;
  std::vector<ZelString> coalesced;  // columns that USING gives to an earlier source

  bool IsCoalesced(const ZelString& name) const;
  // The column of that source name (letter case ignored, as SQLite compares).
  std::optional<size_t> Find(const ZelString& name) const;
  // Whether `qualifier` names this source: its alias when it has one, else its table.
  bool Answers(const ZelString& qualifier) const;
};

// Whether `names` holds `name`, letter case ignored.
bool ContainsNoCase(const std::vector<ZelString>& names, const ZelString& name);

// What the catalogs of the views read one after the other share: the target's tables and
// views by source name, the columns of each table, and the output columns worked out for each
// view, each kept until the view it was worked out from is read again (Forget). Views that
// read many others (a chain of thousands of views, each reading the one before) then cost
// their own columns only, not those of every view below them once more.
// REQUIRES: while it lives, the target's tables and views, their names and the tables' fields
// stay as they are; only the views' items change, each through a reading followed by Forget.
class CZelViewSourceCache {
 public:
  // `collations` as CZelViewSourceCatalog takes them. Both must outlive the cache.
  CZelViewSourceCache(const CZelDatabaseInfo& target, const CZelSourceCollations* collations);

  // The first table, and the first view, whose source name is `src_name` (case ignored), as
  // FindTableInfoBySrcName and FindQueryInfoBySrcName find them; null if none.
  const CZelTableInfo* FindTable(const ZelString& src_name) const;
  const CZelQueryInfo* FindQuery(const ZelString& src_name) const;
  // The columns of `table`.
  const std::vector<ZelViewSourceColumn>& TableColumns(const CZelTableInfo& table);

  // The output columns kept for `query`; null when none are.
  const std::vector<ZelViewSourceColumn>* OutputColumns(const CZelQueryInfo& query) const;
  // Keeps `columns` as the output columns of `query`, worked out from its items and from the
  // output columns of the views in `read`.
  void KeepOutputColumns(const CZelQueryInfo& query, std::vector<ZelViewSourceColumn> columns,
                         const std::vector<const CZelQueryInfo*>& read);
  // The items of `query` have changed: its output columns, and those of every view worked out
  // from them, are worked out anew when next asked for.
  void Forget(const CZelQueryInfo& query);

 private:
  const CZelDatabaseInfo& target_;
  const CZelSourceCollations* collations_;
  std::map<ZelString, const CZelTableInfo*> tables_;   // by source name in upper case
  std::map<ZelString, const CZelQueryInfo*> queries_;  // by source name in upper case
  std::map<const CZelTableInfo*, std::vector<ZelViewSourceColumn>> table_columns_;
  std::map<const CZelQueryInfo*, std::vector<ZelViewSourceColumn>> output_columns_;
  // The views whose kept output columns were worked out from each view's.
  std::map<const CZelQueryInfo*, std::vector<const CZelQueryInfo*>> readers_;
};

// The tables and views of the target with their columns, the output columns of views read
// before included. A view met again while its own columns are being listed (views that read
// each other) lists none.
class CZelViewSourceCatalog {
 public:
  // `self` is the view being read: it is never a source of its own.
  // `collations` (may be null: every column BINARY) are SQLite's collations of the columns.
  // `shared` (may be null) is the cache of the views read one after the other; without it
  // the catalog works out what it needs for itself.
  CZelViewSourceCatalog(const CZelDatabaseInfo& target, const CZelQueryInfo& self,
                        const CZelSourceCollations* collations = nullptr,
                        CZelViewSourceCache* shared = nullptr);

  // The table, else the view, of that source name; null if none (or only the view being read).
  const CZelSourceInfo* Find(const ZelString& src_name) const;
  // Whether the source name names only the view being read.
  bool IsSelf(const ZelString& src_name) const;

  // The columns of a table, or the output columns of a view read before.
  std::vector<ZelViewSourceColumn> Columns(const CZelSourceInfo& info);

  // The source `src_name` as written (`written`) in a FROM list under `alias` (may be empty),
  // with its columns; its info is null when the target has no such table or view.
  ZelViewSource MakeEntry(const ZelString& src_name, const ZelString& written,
                          const ZelString& alias);

  // The columns that a view read before gives, from its select items.
  std::vector<ZelViewSourceColumn> OutputColumns(const CZelQueryInfo& query);

 private:
  ZelViewSourceColumn ColumnOf(const SelectItemField& column);

  // The sources of a view read before, from its FROM items.
  std::vector<ZelViewSource> ScopeOf(const CZelQueryInfo& query);

  void CollectEntries(const SelectItem& item, std::vector<ZelViewSource>& entries);

  const CZelDatabaseInfo& target_;
  const CZelQueryInfo& self_;
  const CZelSourceCollations* collations_;
  CZelViewSourceCache* shared_;
  std::vector<const CZelQueryInfo*> visiting_;
  // Per view whose output columns are being worked out (in the order of visiting_): the
  // views whose output columns it took.
  std::vector<std::vector<const CZelQueryInfo*>> reads_;
  // The times a view was met again while being worked out, or named the view being read: an
  // answer worked out meanwhile holds for this reading only, not for the shared cache.
  mutable size_t cuts_ = 0;
  std::map<const CZelQueryInfo*, std::vector<ZelViewSourceColumn>> output_columns_;
};
