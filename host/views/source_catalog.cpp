/*
 * Works out which columns each source of a FROM list offers: a table's from its fields, a view's
 * by walking its select items. MakeEntry looks a name up with Find and fills the entry through
 * Columns; for a view this leads to OutputColumns, which expands a star through ScopeOf and so
 * returns to MakeEntry for the views beneath. During that recursion visiting_ stops cycles, reads_
 * records dependencies and cuts_ tells whether a result may enter the shared CZelViewSourceCache.
 * Once a view's items change, Forget must run before the cache is asked for its columns again.
 */
#include "host/views/source_catalog.h"

#include <algorithm>

#include "host/views/view_items.h"
#include "mysqltypes/mysql_table_info.h"

namespace {

using Form = CZelViewExpressionItem::Form;

// The whole type text must equal one of the words, so a text with a length or an attribute after
// the word does not count as an integer type here.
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

// Gives the index of the first match, so of two output columns with one name the earlier is found.
std::optional<size_t> ZelViewSource::Find(const ZelString& name) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (zel::EqualsNoCase(columns[i].src, name)) return i;
  }
  return std::nullopt;
}

bool ZelViewSource::Answers(const ZelString& qualifier) const {
  // An alias hides the table's own name: for FROM t AS a, the qualifier a answers and t does not.
  if (!alias.empty()) return zel::EqualsNoCase(alias, qualifier);
  return zel::EqualsNoCase(written, qualifier) || zel::EqualsNoCase(src_name, qualifier);
}

// The columns of `table`.
std::vector<ZelViewSourceColumn> ColumnsOfTable(const CZelTableInfo& table,
                                                const CZelSourceCollations* collations) {
  std::vector<ZelViewSourceColumn> columns;
  const auto* mysql_table = dynamic_cast<const CZelMySQLPHPTableInfo*>(&table);
  // Stays empty for a table that is not of the MySQL class; ValueOfField then gets no character
  // set.
  const ZelString charset = mysql_table != nullptr ? mysql_table->GetCharSet() : u"";
  for (const auto& field : table.Fields) {
    std::string collation =
        collations != nullptr ? collations->Of(table.GetSrcName(), field->GetSrcName()) : "";
    columns.push_back({field->GetSrcName(), field->GetName(), field->GetSelected() != 0,
                       IsIntegerType(field->GetSQLType()),
                       ValueOfField(*field, charset, collation)});
  }
  return columns;
}

CZelViewSourceCache::CZelViewSourceCache(const CZelDatabaseInfo& target,
                                         const CZelSourceCollations* collations)
    : target_(target), collations_(collations) {
  // The first of a name wins, as in a search in list order.
  for (const auto& table : target.Tables)
    tables_.emplace(zel::ToUpper(table->GetSrcName()), table.get());
  // Tables and views have separate maps, so a view with a table's name is still kept here; the
  // catalog's Find gives the table precedence.
  for (const auto& query : target.Queries) {
    queries_.emplace(zel::ToUpper(query->GetSrcName()), query.get());
  }
}

const CZelTableInfo* CZelViewSourceCache::FindTable(const ZelString& src_name) const {
  auto found = tables_.find(zel::ToUpper(src_name));
  return found == tables_.end() ? nullptr : found->second;
}

const CZelQueryInfo* CZelViewSourceCache::FindQuery(const ZelString& src_name) const {
  auto found = queries_.find(zel::ToUpper(src_name));
  return found == queries_.end() ? nullptr : found->second;
}

// Filled on the first request for a table and kept for the life of the cache. The returned
// reference stays good while other tables are added, because inserting into a std::map does not
// move its elements.
const std::vector<ZelViewSourceColumn>& CZelViewSourceCache::TableColumns(
    const CZelTableInfo& table) {
  auto found = table_columns_.find(&table);
  if (found == table_columns_.end()) {
    found = table_columns_.emplace(&table, ColumnsOfTable(table, collations_)).first;
  }
  return found->second;
}

// The pointer is into the map, so it must not be held across a Forget that drops this view.
const std::vector<ZelViewSourceColumn>* CZelViewSourceCache::OutputColumns(
    const CZelQueryInfo& query) const {
  auto found = output_columns_.find(&query);
  return found == output_columns_.end() ? nullptr : &found->second;
}

void CZelViewSourceCache::KeepOutputColumns(const CZelQueryInfo& query,
                                            std::vector<ZelViewSourceColumn> columns,
                                            const std::vector<const CZelQueryInfo*>& read) {
  output_columns_[&query] = std::move(columns);
  // The edges run from the view that was read to its reader, the direction in which Forget walks.
  // A source read twice is listed twice, which costs Forget one idle step.
  for (const CZelQueryInfo* source : read) readers_[source].push_back(&query);
}

// Follows the reader edges with a worklist instead of recursion, so a long chain of views does not
// deepen the stack. If v3 reads v2 and v2 reads v1, forgetting v1 drops v1, then v2, then v3.
void CZelViewSourceCache::Forget(const CZelQueryInfo& query) {
  std::vector<const CZelQueryInfo*> pending{&query};
  while (!pending.empty()) {
    const CZelQueryInfo* next = pending.back();
    pending.pop_back();
    output_columns_.erase(next);
    auto readers = readers_.find(next);
    if (readers == readers_.end()) continue;
    for (const CZelQueryInfo* reader : readers->second) {
      // A reader without kept columns has nothing left to drop. As columns are erased before their
      // readers are looked at, views that read each other also come to an end.
      if (output_columns_.count(reader)) pending.push_back(reader);
    }
    // Comes after the loop, which still walks the list held by this entry. The edges are entered
    // again when the readers are next worked out.
    readers_.erase(readers);
  }
}

CZelViewSourceCatalog::CZelViewSourceCatalog(const CZelDatabaseInfo& target,
                                             const CZelQueryInfo& self,
                                             const CZelSourceCollations* collations,
                                             CZelViewSourceCache* shared)
    : target_(target), self_(self), collations_(collations), shared_(shared) {}

const CZelSourceInfo* CZelViewSourceCatalog::Find(const ZelString& src_name) const {
  const CZelTableInfo* table =
      shared_ ? shared_->FindTable(src_name) : target_.FindTableInfoBySrcName(src_name);
  if (table != nullptr) return table;
  const CZelQueryInfo* query =
      shared_ ? shared_->FindQuery(src_name) : target_.FindQueryInfoBySrcName(src_name);
  // A name that was not found gives null, which also differs from &self_ and is returned here;
  // what remains is the view being read.
  if (query != &self_) return query;
  // What depends on the view being read holds for this reading alone.
  if (!visiting_.empty()) ++cuts_;
  return nullptr;
}

bool CZelViewSourceCatalog::IsSelf(const ZelString& src_name) const {
  if (shared_)
    return shared_->FindTable(src_name) == nullptr && shared_->FindQuery(src_name) == &self_;
  return target_.FindTableInfoBySrcName(src_name) == nullptr &&
         target_.FindQueryInfoBySrcName(src_name) == &self_;
}

std::vector<ZelViewSourceColumn> CZelViewSourceCatalog::Columns(const CZelSourceInfo& info) {
  if (const auto* table = dynamic_cast<const CZelTableInfo*>(&info)) {
    return shared_ ? shared_->TableColumns(*table) : ColumnsOfTable(*table, collations_);
  }
  if (const auto* query = dynamic_cast<const CZelQueryInfo*>(&info)) {
    // The call must come before the use of reads_.back(): it pushes and pops a record of its own,
    // so that afterwards the last one belongs to the view that asked.
    std::vector<ZelViewSourceColumn> columns = OutputColumns(*query);
    if (!reads_.empty()) reads_.back().push_back(query);
    return columns;
  }
  return {};
}

ZelViewSource CZelViewSourceCatalog::MakeEntry(const ZelString& src_name, const ZelString& written,
                                               const ZelString& alias) {
  ZelViewSource entry;
  entry.info = Find(src_name);
  // Takes the target's spelling of the name when there is one, while `written` keeps the spelling
  // of the FROM list; Answers accepts both.
  entry.src_name = entry.info != nullptr ? entry.info->GetSrcName() : src_name;
  entry.written = written;
  entry.alias = alias;
  if (entry.info != nullptr) entry.columns = Columns(*entry.info);
  return entry;
}

// Looks in this catalog's own results first, then in the shared cache, and only then walks the
// select items. The names given follow the view's own output: an alias replaces both the source
// and the target name of a column.
std::vector<ZelViewSourceColumn> CZelViewSourceCatalog::OutputColumns(const CZelQueryInfo& query) {
  if (auto done = output_columns_.find(&query); done != output_columns_.end()) return done->second;
  if (shared_ != nullptr) {
    if (const std::vector<ZelViewSourceColumn>* kept = shared_->OutputColumns(query)) return *kept;
  }
  if (std::find(visiting_.begin(), visiting_.end(), &query) != visiting_.end()) {
    ++cuts_;
    return {};
  }
  // If cuts_ has grown by the end, some view beneath was left out or the view being read was
  // named, and the result is not shared.
  const size_t cuts_before = cuts_;
  visiting_.push_back(&query);
  reads_.emplace_back();
  std::vector<ZelViewSourceColumn> columns;
  // The FROM items are resolved at the first star and reused for later ones; a view without a star
  // does not need them.
  std::optional<std::vector<ZelViewSource>> scope;
  for (const auto& item : query.SelectItems) {
    if (const auto* column = dynamic_cast<const SelectItemField*>(item.get())) {
      if (column->GetSrcField() == u"*") {
        if (!scope) scope = ScopeOf(query);
        for (const ZelViewSource& entry : *scope) {
          // A bare star takes every source. For table.* both the table and the alias must match,
          // which tells apart two uses of one table, such as t AS a and t AS b.
          bool wanted = column->GetSrcTable().empty() ||
                        (zel::EqualsNoCase(entry.src_name, column->GetSrcTable()) &&
                         zel::EqualsNoCase(entry.alias, column->GetTableRef()));
          if (!wanted) continue;
          for (const ZelViewSourceColumn& source_column : entry.columns) {
            if (!source_column.selected) continue;
            // With t1(id, a) JOIN t2(id, b) USING (id), a bare star gives id, a, b: the second id
            // is skipped. For t2.* it is kept.
            if (column->GetSrcTable().empty() && entry.IsCoalesced(source_column.src)) continue;
            columns.push_back(source_column);
          }
          // A qualified star stands for one source, so the first match ends the search.
          if (!column->GetSrcTable().empty()) break;
        }
      } else {
        ZelViewSourceColumn source_column = ColumnOf(*column);
        if (!column->GetAlias().empty()) {
          source_column.src = column->GetAlias();
          source_column.target = column->GetAlias();
        }
        columns.push_back(source_column);
      }
    } else if (const auto* expression = dynamic_cast<const CZelViewExpressionItem*>(item.get());
               expression != nullptr && expression->GetForm() == Form::kAlias) {
      columns.push_back(
          {expression->GetWord(), expression->GetWord(), true, false, expression->GetValue()});
    } else if (expression != nullptr) {
      columns.push_back(
          {item->GetStoredText(), item->GetStoredText(), true, false, expression->GetValue()});
    } else {
      columns.push_back({item->GetStoredText(), item->GetStoredText(), true, false, {}});
    }
  }
  visiting_.pop_back();
  std::vector<const CZelQueryInfo*> read = std::move(reads_.back());
  reads_.pop_back();
  output_columns_[&query] = columns;
  // The result is kept for this reading in either case, but for other readings only when no cut
  // happened while it was worked out.
  if (shared_ != nullptr && cuts_ == cuts_before) shared_->KeepOutputColumns(query, columns, read);
  return columns;
}

// Going through Columns also records the view that the column comes from as read. When the source
// or the column is not found, a column with an empty value is made up from the item's own names.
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

// Walks the left side of a join before the right, so that entries stand in the order in which the
// FROM list names them, the order a star expands in.
void CZelViewSourceCatalog::CollectEntries(const SelectItem& item,
                                           std::vector<ZelViewSource>& entries) {
  if (const auto* table = dynamic_cast<const SelectItemField*>(&item)) {
    // A field item without a field name stands for a whole table.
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
  // The index that the first entry of the right side will have. For a JOIN b USING (id), a is
  // entry 0, right is 1, and id is marked as coalesced in b.
  size_t right = entries.size();
  CollectEntries(*expression->Children[1], entries);
  // Without a third child there is no constraint, and a right side that added no entry leaves
  // nothing to mark.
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
