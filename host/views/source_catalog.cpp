/*
 * Answers what names and columns a FROM list offers while a view is read. A name is looked up
 * among the target's tables first and its views second, and becomes an entry with its column list.
 * Columns of a table come from its fields; those of a view are derived from its select items,
 * which may need the entries of its own FROM items and so lead back into the same code for the
 * views below. Finished view lists are kept per query, and a stack of the views in progress ends
 * circular reading.
 */
#include "host/views/source_catalog.h"

#include <algorithm>

#include "host/views/view_items.h"
#include "mysqltypes/mysql_table_info.h"

namespace {

using Form = CZelViewExpressionItem::Form;

// Compares the whole type text, so a word with anything added to it is not counted as an integer
// type.
bool IsIntegerType(const ZelString& sql_type) {
  for (const char16_t* word :
       {u"TINYINT", u"SMALLINT", u"MEDIUMINT", u"INT", u"INTEGER", u"BIGINT"}) {
    if (zel::EqualsNoCase(sql_type, word)) return true;
  }
  return false;
}

}  // namespace

bool ContainsNoCase(const std::vector<ZelString>& names, const ZelString& name) {
  return std::any_of(names.begin(), names.end(),
                     [&name](const ZelString& other) { return zel::EqualsNoCase(other, name); });
}

bool ZelViewSource::IsCoalesced(const ZelString& name) const {
  return ContainsNoCase(coalesced, name);
}

std::optional<size_t> ZelViewSource::Find(const ZelString& name) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    // The first match wins when two output columns of a view share a name.
    if (zel::EqualsNoCase(columns[i].src, name)) return i;
  }
  return std::nullopt;
}

// An alias hides the table name: after FROM orders AS o, only o answers, not orders. Without an
// alias both the written name and the info's source name do.
bool ZelViewSource::Answers(const ZelString& qualifier) const {
  if (!alias.empty()) return zel::EqualsNoCase(alias, qualifier);
  return zel::EqualsNoCase(written, qualifier) || zel::EqualsNoCase(src_name, qualifier);
}

CZelViewSourceCatalog::CZelViewSourceCatalog(const CZelDatabaseInfo& target,
                                             const CZelQueryInfo& self,
                                             const CZelSourceCollations* collations)
    : target_(target), self_(self), collations_(collations) {}

const CZelSourceInfo* CZelViewSourceCatalog::Find(const ZelString& src_name) const {
  if (const CZelTableInfo* table = target_.FindTableInfoBySrcName(src_name)) return table;
  const CZelQueryInfo* query = target_.FindQueryInfoBySrcName(src_name);
  // The target may already hold the view being read; it is hidden here so that it cannot become
  // its own source.
  return query == &self_ ? nullptr : query;
}

// A table of the same name takes precedence in Find, so the name means the view itself only when
// there is no such table.
bool CZelViewSourceCatalog::IsSelf(const ZelString& src_name) const {
  return target_.FindTableInfoBySrcName(src_name) == nullptr &&
         target_.FindQueryInfoBySrcName(src_name) == &self_;
}

// Unselected fields are listed too, with `selected` false, so that a caller can tell a column left
// out of the conversion from one that does not exist. An info that is neither table nor query
// gives an empty list.
std::vector<ZelViewSourceColumn> CZelViewSourceCatalog::Columns(const CZelSourceInfo& info) {
  std::vector<ZelViewSourceColumn> columns;
  if (const auto* table = dynamic_cast<const CZelTableInfo*>(&info)) {
    const auto* mysql_table = dynamic_cast<const CZelMySQLPHPTableInfo*>(table);
    // Only this kind of table info tells a character set; for others it stays empty.
    const ZelString charset = mysql_table != nullptr ? mysql_table->GetCharSet() : u"";
    for (const auto& field : table->Fields) {
      std::string collation =
          collations_ != nullptr ? collations_->Of(table->GetSrcName(), field->GetSrcName()) : "";
      columns.push_back({field->GetSrcName(), field->GetName(), field->GetSelected() != 0,
                         IsIntegerType(field->GetSQLType()),
                         ValueOfField(*field, charset, collation)});
    }
  } else if (const auto* query = dynamic_cast<const CZelQueryInfo*>(&info)) {
    columns = OutputColumns(*query);
  }
  return columns;
}

// The entry is made even when nothing is found: `info` is then null, the columns are empty and the
// name stays as given. Callers must test `info`.
ZelViewSource CZelViewSourceCatalog::MakeEntry(const ZelString& src_name, const ZelString& written,
                                               const ZelString& alias) {
  ZelViewSource entry;
  entry.info = Find(src_name);
  entry.src_name = entry.info != nullptr ? entry.info->GetSrcName() : src_name;
  entry.written = written;
  entry.alias = alias;
  if (entry.info != nullptr) entry.columns = Columns(*entry.info);
  return entry;
}

std::vector<ZelViewSourceColumn> CZelViewSourceCatalog::OutputColumns(const CZelQueryInfo& query) {
  // The list is computed once per query object, so changes made to its select items afterwards are
  // not seen by this catalog.
  if (auto done = output_columns_.find(&query); done != output_columns_.end())
    return done->second;
  // Meeting a view that is still on the stack means that it reads itself through others; the empty
  // list stops the recursion.
  if (std::find(visiting_.begin(), visiting_.end(), &query) != visiting_.end()) return {};
  visiting_.push_back(&query);
  std::vector<ZelViewSourceColumn> columns;
  std::optional<std::vector<ZelViewSource>> scope;
  for (const auto& item : query.SelectItems) {
    if (const auto* column = dynamic_cast<const SelectItemField*>(item.get())) {
      if (column->GetSrcField() == u"*") {
        // Built at the first star only, as it has to resolve every source of the view.
        if (!scope) scope = ScopeOf(query);
        for (const ZelViewSource& entry : *scope) {
          // A bare star takes every source. A qualified one must match table and alias both, which
          // keeps the two apart in FROM t AS a, t AS b.
          bool wanted = column->GetSrcTable().empty() ||
                        (zel::EqualsNoCase(entry.src_name, column->GetSrcTable()) &&
                         zel::EqualsNoCase(entry.alias, column->GetTableRef()));
          if (!wanted) continue;
          for (const ZelViewSourceColumn& source_column : entry.columns) {
            if (!source_column.selected) continue;
            // A column merged by USING appears once in a bare star, from the earlier source; t.*
            // still shows it.
            if (column->GetSrcTable().empty() && entry.IsCoalesced(source_column.src)) continue;
            columns.push_back(source_column);
          }
          // A qualified star stands for one source, so the first match ends the search.
          if (!column->GetSrcTable().empty()) break;
        }
      } else {
        ZelViewSourceColumn source_column = ColumnOf(*column);
        // Readers of the view see the alias on both engines, while integer type and value stay
        // those of the column beneath.
        if (!column->GetAlias().empty()) {
          source_column.src = column->GetAlias();
          source_column.target = column->GetAlias();
        }
        columns.push_back(source_column);
      }
    } else if (const auto* expression = dynamic_cast<const CZelViewExpressionItem*>(item.get());
               expression != nullptr && expression->GetForm() == Form::kAlias) {
      columns.push_back({expression->GetWord(), expression->GetWord(), true, false,
                         expression->GetValue()});
    } else if (expression != nullptr) {
      // An expression without an alias goes by its stored text, on both engines.
      columns.push_back({item->GetStoredText(), item->GetStoredText(), true, false,
                         expression->GetValue()});
    } else {
      columns.push_back({item->GetStoredText(), item->GetStoredText(), true, false, {}});
    }
  }
  visiting_.pop_back();
  output_columns_[&query] = columns;
  return columns;
}

// When the source or the column is not found, the names come from the item itself, and the column
// counts as selected, not integer and of unknown value.
ZelViewSourceColumn CZelViewSourceCatalog::ColumnOf(const SelectItemField& column) {
  if (const CZelSourceInfo* info = Find(column.GetSrcTable())) {
    for (const ZelViewSourceColumn& source_column : Columns(*info)) {
      if (zel::EqualsNoCase(source_column.src, column.GetSrcField())) return source_column;
    }
  }
  ZelString field = column.GetField().empty() ? column.GetSrcField() : column.GetField();
  return {column.GetSrcField(), field, true, false, {}};
}

std::vector<ZelViewSource> CZelViewSourceCatalog::ScopeOf(const CZelQueryInfo& query) {
  std::vector<ZelViewSource> entries;
  for (const auto& item : query.FromItems) CollectEntries(*item, entries);
  return entries;
}

// Handles three shapes: a plain table, an alias around a table, and a join, whose children are
// left side, right side and perhaps a constraint. Other items add nothing. Entries come out in the
// order written.
void CZelViewSourceCatalog::CollectEntries(const SelectItem& item,
                                           std::vector<ZelViewSource>& entries) {
  if (const auto* table = dynamic_cast<const SelectItemField*>(&item)) {
    // A field item with an empty source field stands for a whole table here.
    if (table->GetSrcField().empty()) {
      entries.push_back(MakeEntry(table->GetSrcTable(), table->GetSrcTable(), u""));
    }
    return;
  }
  const auto* expression = dynamic_cast<const CZelViewExpressionItem*>(&item);
  if (expression == nullptr) return;
  if (expression->GetForm() == Form::kAlias && expression->Children.size() == 1) {
    const auto* table = dynamic_cast<const SelectItemField*>(expression->Children[0].get());
    if (table != nullptr && table->GetSrcField().empty()) {
      entries.push_back(
          MakeEntry(table->GetSrcTable(), table->GetSrcTable(), expression->GetWord()));
    }
    return;
  }
  if (expression->GetForm() != Form::kJoin || expression->Children.size() < 2) return;
  CollectEntries(*expression->Children[0], entries);
  // An index, not a reference, because the vector grows below. For a JOIN b JOIN c USING (id),
  // nested to the left, the left side fills entries 0 and 1, so `right` is 2 and c gets id as
  // coalesced.
  size_t right = entries.size();
  CollectEntries(*expression->Children[1], entries);
  // Nothing to mark without a constraint, or when the right side added no entry.
  if (expression->Children.size() < 3 || right >= entries.size()) return;
  const auto* constraint =
      dynamic_cast<const CZelViewExpressionItem*>(expression->Children[2].get());
  if (constraint == nullptr || constraint->GetForm() != Form::kUsing) return;
  for (const auto& child : constraint->Children) {
    if (const auto* column = dynamic_cast<const SelectItemField*>(child.get())) {
      entries[right].coalesced.push_back(column->GetSrcField());
    }
  }
}
