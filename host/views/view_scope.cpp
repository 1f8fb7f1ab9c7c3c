/*
 * Resolves the names of a view's SELECT to its sources and makes the column and table items that
 * carry them. The sources are read first, in FROM order, and a binding is a pair of positions: the
 * source's in that list and the column's within the source. The checks for USING, the binding of
 * names and the making of items all go through these positions, so no source may be added or moved
 * once bindings exist. Whatever cannot be resolved to one source throws a read error. The source
 * ids and column references gathered on the way are handed to the query at the end.
 */
#include "host/views/view_scope.h"

#include "host/base/sentence_text.h"
#include "host/views/mysql_forms.h"
#include "host/views/operand_rules.h"

namespace {

ZelString Wide(const std::string& utf8) { return zel::FromUtf8(utf8); }
std::string Utf8(const ZelString& text) { return zel::ToUtf8(text); }

[[noreturn]] void Refuse(const std::string& sentence) { throw CZelSqlReadError(sentence); }

}  // namespace

CZelViewScope::CZelViewScope(const CZelDatabaseInfo& target, const CZelQueryInfo& self,
                             const CZelSourceCollations* collations, CZelViewSourceCache* shared)
    : catalog_(target, self, collations, shared) {}

void CZelViewScope::ReadSources(const ZelSqlSelect& select) {
  for (const ZelSqlSource& source : select.from) {
    ZelString name = Wide(source.table);
    if (catalog_.IsSelf(name)) Refuse("The view reads itself.");
    ZelViewSource entry = catalog_.MakeEntry(name, name, Wide(source.alias));
    if (entry.info == nullptr) {
      Refuse("The view reads " + Quoted(source.table) +
             ", which is not among the target's tables and views.");
    }
    // Must follow the null check above, as it reads through the entry's info.
    if (entry.info->GetSelected() == 0) {
      Refuse("The view reads " + Quoted(source.table) + ", which is not selected for the target.");
    }
    // A table read twice, as in "t a, t b", gives two entries but one source id.
    if (!source_ids_.Contains(entry.src_name)) source_ids_.Set(entry.src_name, entry.info->GetID());
    entries_.push_back(std::move(entry));
    // Read at once, while the new source is still the last entry, so that only the sources before
    // it count as the left side.
    ReadUsing(source, entries_.size() - 1);
  }
}

// The stored pointers point into the syntax tree, which must outlive the scope's use of them.
void CZelViewScope::ReadAliases(const ZelSqlSelect& select) {
  for (const auto& column : select.columns) {
    if (column.kind == ZelSqlResultColumn::Kind::kExpr && !column.alias.empty()) {
      aliases_.emplace_back(Wide(column.alias), column.expr.get());
    }
  }
}

// Appends one binding pair per USING column, in the order written; the FROM list builder walks the
// pairs with a running index and relies on that order.
void CZelViewScope::ReadUsing(const ZelSqlSource& source, size_t right) {
  if (source.using_columns.empty()) return;
  // An unqualified name binds to the left column, which is NULL in a RIGHT JOIN for right rows
  // without a match.
  if (source.join.rfind("RIGHT", 0) == 0) RefuseUnsupported("RIGHT JOIN with USING");
  for (const std::string& written : source.using_columns) {
    ZelString name = Wide(written);
    std::optional<size_t> right_column = entries_[right].Find(name);
    if (!right_column) {
      Refuse("The USING column " + Quoted(written) + " is not a column of " + Quoted(source.table) +
             ".");
    }
    std::vector<ZelViewBinding> left;
    for (size_t i = 0; i < right; ++i) {
      // Columns merged by an earlier USING are passed over. In "a JOIN b USING (x) JOIN c USING
      // (x)", b.x is already merged when c is read, so a.x is the one left candidate and the name
      // is not ambiguous.
      if (auto column = entries_[i].Find(name); column && !entries_[i].IsCoalesced(name)) {
        left.push_back({i, *column});
      }
    }
    if (left.empty()) {
      Refuse("The USING column " + Quoted(written) + " is not a column of the tables before " +
             Quoted(source.table) + ".");
    }
    if (left.size() > 1) Refuse("The USING column " + Quoted(written) + " is ambiguous.");
    const ZelViewSourceColumn& left_column = Column(left[0]);
    const ZelViewSourceColumn& right_target = entries_[right].columns[*right_column];
    // USING writes a single name for both tables, so the two target names must agree, apart from
    // case.
    if (!zel::EqualsNoCase(left_column.target, right_target.target)) {
      Refuse("The USING column " + Quoted(written) +
             " has different names in the target's tables (" + Utf8(left_column.target) + " and " +
             Utf8(right_target.target) + ").");
    }
    for (const ZelViewValue& value : {left_column.value, right_target.value}) {
      if (!IsNumber(value) && value.kind != ZelViewClass::kDate) {
        RefuseUnfaithful("USING of " + KindName(value), "MySQL compares texts by their collation");
      }
    }
    if (!left_column.selected || !right_target.selected) {
      Refuse("The USING column " + Quoted(written) + " is not selected for the target.");
    }
    using_bindings_.push_back({left[0], ZelViewBinding{right, *right_column}});
    // From here on an unqualified name finds only the left column, while a qualified one still
    // reaches this one.
    entries_[right].coalesced.push_back(name);
  }
}

// Only the first `visible` sources are searched: the ON of the second source passes 2, so it
// cannot name a third. An empty result means an unqualified name that no source has, which the
// caller may still try as an alias; a qualified name that is not found throws.
std::optional<ZelViewBinding> CZelViewScope::Bind(const ZelSqlExpr& column, size_t visible) const {
  ZelString name = Wide(column.name);
  if (!column.table.empty()) {
    ZelViewBinding binding{QualifiedEntry(column.table, visible), 0};
    std::optional<size_t> found = entries_[binding.entry].Find(name);
    if (!found) {
      Refuse("The column " + Quoted(column.table + "." + column.name) +
             " is not found in the tables that the view reads.");
    }
    binding.column = *found;
    return binding;
  }
  std::vector<ZelViewBinding> candidates;
  for (size_t i = 0; i < visible; ++i) {
    if (auto found = entries_[i].Find(name); found && !entries_[i].IsCoalesced(name)) {
      candidates.push_back({i, *found});
    }
  }
  if (candidates.size() > 1) Refuse("The column " + Quoted(column.name) + " is ambiguous.");
  if (candidates.empty()) return std::nullopt;
  return candidates[0];
}

size_t CZelViewScope::QualifiedEntry(const std::string& qualifier, size_t visible) const {
  ZelString wide = Wide(qualifier);
  std::vector<size_t> found;
  for (size_t i = 0; i < visible; ++i) {
    if (entries_[i].Answers(wide)) found.push_back(i);
  }
  if (found.empty()) Refuse(Quoted(qualifier) + " is not a table of the view's FROM list.");
  if (found.size() > 1) Refuse(Quoted(qualifier) + " is ambiguous in the view's FROM list.");
  return found[0];
}

// Case is ignored, and of two equal aliases the first in the select list wins.
const ZelSqlExpr* CZelViewScope::FindAlias(const std::string& name) const {
  ZelString wide = Wide(name);
  for (const auto& [alias, expr] : aliases_) {
    if (zel::EqualsNoCase(alias, wide)) return expr;
  }
  return nullptr;
}

void CZelViewScope::AddColumnRef(const ZelString& table, const ZelString& field) {
  // The lower-case key makes "T.X" and "t.x" one reference, kept in its first spelling. An
  // unqualified name has an empty table and so the key ".x", apart from "t.x".
  ZelString key = zel::ToLower(table + u"." + field);
  if (!column_refs_.Contains(key)) {
    column_refs_.Set(key, std::make_unique<CFieldObject>(table, field));
  }
}

// `qualified` decides only how the reference is recorded, not how the item is rendered.
std::unique_ptr<CZelViewColumnItem> CZelViewScope::ColumnItem(const ZelViewBinding& binding,
                                                              const ZelString& written,
                                                              bool qualified) {
  const ZelViewSource& entry = entries_[binding.entry];
  const ZelViewSourceColumn& column = entry.columns[binding.column];
  if (!column.selected) {
    Refuse("The column " + Quoted(Utf8(entry.written) + "." + Utf8(written)) +
           " is not selected for the target.");
  }
  auto item = std::make_unique<CZelViewColumnItem>();
  item->SetSrcTable(entry.src_name);
  item->SetSrcField(written);
  // The name under which the source stands in the FROM list when it is not the table's own
  // target name: its alias, or the view's target name (the name resolution gives a column
  // of a view the view's source name).
  bool is_view = dynamic_cast<const CZelQueryInfo*>(entry.info) != nullptr;
  item->SetTableRef(entry.alias.empty() && is_view ? entry.info->GetName() : entry.alias);
  item->SetTable(entry.info->GetName());
  item->SetField(column.target);
  AddColumnRef(qualified ? entry.written : ZelString(), written);
  return item;
}

// A null entry gives the "*" over all sources, without a qualifier.
std::unique_ptr<CZelViewColumnItem> CZelViewScope::StarItem(const ZelViewSource* entry) const {
  auto item = std::make_unique<CZelViewColumnItem>();
  item->SetSrcField(u"*");
  if (entry != nullptr) {
    item->SetSrcTable(entry->src_name);
    item->SetTableRef(entry->alias);
    item->SetTable(entry->info->GetName());
  }
  item->Children.push_back(NewViewAtom(u"*"));
  return item;
}

// The source field stays empty, which is what makes the item render as a table.
std::unique_ptr<SelectItem> CZelViewScope::SourceItem(const ZelViewSource& entry) const {
  auto table = std::make_unique<CZelViewColumnItem>();
  table->SetSrcTable(entry.src_name);
  table->SetTable(entry.info->GetName());
  if (entry.alias.empty()) return table;
  return AliasItem(std::move(table), entry.alias, entry.written + u" " + entry.alias);
}

// Must come last, as it moves the maps out of the scope. The builder calls it only after the whole
// build has succeeded, so a refused view leaves the query's maps as they were.
void CZelViewScope::MoveInto(CZelQueryInfo& query) {
  query.SourceIDs = std::move(source_ids_);
  query.ColumnRefs = std::move(column_refs_);
}
