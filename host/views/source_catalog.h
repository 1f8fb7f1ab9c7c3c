// What a view's FROM list can name: the tables and views of the target with their columns by
// source (SQLite) and target (MySQL) name, the output columns of views read before included.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "model/database_info.h"
#include "model/table_info.h"
#include "host/views/view_constructs.h"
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

// The tables and views of the target with their columns, the output columns of views read
// before included. A view met again while its own columns are being listed (views that read
// each other) lists none.
class CZelViewSourceCatalog {
 public:
  // `self` is the view being read: it is never a source of its own.
  // `collations` (may be null: every column BINARY) are SQLite's collations of the columns.
  CZelViewSourceCatalog(const CZelDatabaseInfo& target, const CZelQueryInfo& self,
                        const CZelSourceCollations* collations = nullptr);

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
  std::vector<const CZelQueryInfo*> visiting_;
  std::map<const CZelQueryInfo*, std::vector<ZelViewSourceColumn>> output_columns_;
};
