// Name resolution and check of a query: finding the field that a written name stands for,
// setting the target names of every column reference, and judging what the query reads.
#include "model/database_info.h"
#include "query/query_info.h"
#include "query/query_visit.h"

namespace {

using ItemList = std::vector<std::unique_ptr<SelectItem>>;

ZelString SchemaOf(const CZelQueryInfo& query) {
  const CZelDatabaseInfo* database = query.GetDatabaseInfo();
  return database != nullptr ? database->GetSchemaName() : ZelString();
}

// The query that the source name stands for in the query's database, or null.
CZelQueryInfo* QueryBySrcName(const CZelQueryInfo& query, const ZelString& src_name) {
  return dynamic_cast<CZelQueryInfo*>(query.FindSourceBySrcName(src_name));
}

bool IsAliasNode(const SelectItem& item) {
  return (item.GetKind() == kSelectItemExpression || item.GetKind() == kSelectItemSubQuery) &&
         item.GetOperator() == u"ALIAS";
}

// The named query under `key` (already lower case) in the query's NamedQueries, else,
// recursively, in those of the queries that its SourceIDs name.
CZelQueryInfo* FindNamedQuery(const CZelQueryInfo& query, const ZelString& key) {
  CZelQueryVisit visit(&query, ZelQueryWalk::kNamedQuery);
  if (!visit.Entered()) return nullptr;
  if (const auto* named = query.NamedQueries.Find(key); named != nullptr && *named) {
    return named->get();
  }
  for (const auto& entry : query.SourceIDs) {
    if (const CZelQueryInfo* source = QueryBySrcName(query, entry.first)) {
      if (CZelQueryInfo* found = FindNamedQuery(*source, key)) return found;
    }
  }
  return nullptr;
}

// Result of a select-list match: the matched text (empty: no match) and, for a match by
// column, the matched column reference.
struct ListMatch {
  ZelString text;
  SelectItemField* item = nullptr;
};

bool ResolveColumn(CZelQueryInfo& query, SelectItemField& column);
void ResolveItem(CZelQueryInfo& query, SelectItem& item);
ListMatch SearchSelectList(CZelQueryInfo& query, const SelectItemField& wanted);

ListMatch MatchList(CZelQueryInfo& searched, const ItemList& items, const SelectItemField& wanted,
                    bool by_column, bool enter_alias);

// Matches one item of a list of `searched` (and through its children) against `wanted`.
ListMatch MatchItem(CZelQueryInfo& searched, SelectItem& item, const SelectItemField& wanted,
                    bool by_column, bool enter_alias) {
  if (item.GetKind() == kSelectItemField) {
    if (auto* field = dynamic_cast<SelectItemField*>(&item)) {
      if (by_column && !wanted.GetSrcField().empty()) {
        if (field->GetSrcField() == u"*") {
          // "*" stands for the columns of the queries the searched query reads.
          SelectItemField probe;
          probe.SetSrcField(wanted.GetSrcField());
          for (const auto& entry : searched.SourceIDs) {
            if (CZelQueryInfo* source = QueryBySrcName(searched, entry.first)) {
              ListMatch match = SearchSelectList(*source, probe);
              if (!match.text.empty()) return match;
            }
          }
        } else if (zel::EqualsNoCase(field->GetSrcField(), wanted.GetSrcField())) {
          // The matched column carries the target names of its own query.
          ResolveItem(searched, *field);
          return {wanted.GetSrcField(), field};
        }
      } else if (zel::EqualsNoCase(field->GetSrcTable(), wanted.GetSrcTable())) {
        return {wanted.GetSrcTable(), nullptr};
      }
    }
  }
  if (IsAliasNode(item) && !enter_alias) return {};
  return MatchList(searched, item.Children, wanted, by_column, enter_alias);
}

ListMatch MatchList(CZelQueryInfo& searched, const ItemList& items, const SelectItemField& wanted,
                    bool by_column, bool enter_alias) {
  for (const auto& item : items) {
    if (!item) continue;
    ListMatch match = MatchItem(searched, *item, wanted, by_column, enter_alias);
    if (!match.text.empty()) return match;
  }
  return {};
}

// The column sought by column in the select list of `query` (alias nodes not entered). A
// query whose names are being resolved further up answers with no match.
ListMatch SearchSelectList(CZelQueryInfo& query, const SelectItemField& wanted) {
  CZelQueryVisit visit(&query, ZelQueryWalk::kResolve);
  if (!visit.Entered()) return {};
  return MatchList(query, query.SelectItems, wanted, true, false);
}

// Whether the FROM list of `query` covers `column`: a FROM entry of its table, and a source
// of that source name that has the column (a table's field, a query's select item by table,
// or a named query of the column's name).
bool FromCovers(CZelQueryInfo& query, const SelectItemField& column) {
  if (MatchList(query, query.FromItems, column, false, true).text.empty()) return false;
  for (const auto& entry : query.SourceIDs) {
    CZelSourceInfo* source = query.FindSourceBySrcName(entry.first);
    if (source == nullptr || !zel::EqualsNoCase(source->GetSrcName(), column.GetSrcTable())) {
      continue;
    }
    if (auto* table = dynamic_cast<CZelTableInfo*>(source)) {
      if (table->GetFieldInfoBySrcName(column.GetSrcField()) != nullptr) return true;
    } else if (auto* source_query = dynamic_cast<CZelQueryInfo*>(source)) {
      if (!MatchList(*source_query, source_query->SelectItems, column, false, false).text.empty()) {
        return true;
      }
      for (const auto& named : source_query->NamedQueries) {
        if (named.second && zel::EqualsNoCase(named.second->GetSrcName(), column.GetSrcField())) {
          return true;
        }
      }
    }
  }
  return false;
}

// The first column matched in the select lists of the queries that SourceIDs name, with the
// query it was found in.
ListMatch SearchSourceQueries(CZelQueryInfo& query, const SelectItemField& column,
                              CZelQueryInfo*& found_in) {
  for (const auto& entry : query.SourceIDs) {
    if (CZelQueryInfo* source = QueryBySrcName(query, entry.first)) {
      ListMatch match = SearchSelectList(*source, column);
      if (!match.text.empty() && match.item != nullptr) {
        found_in = source;
        return match;
      }
    }
  }
  return {};
}

// Table and column written.
bool ResolveTableColumn(CZelQueryInfo& query, SelectItemField& column) {
  const ZelString src_table = column.GetSrcTable();
  const ZelString src_field = column.GetSrcField();
  if (src_field == u"*") {
    if (CZelSourceInfo* source = query.FindSourceBySrcName(src_table)) {
      column.SetTable(source->GetName());
    }
    column.SetText(u"*");
    return false;
  }

  // A column of a view: the view's source name and the name of its matching select item.
  if (!FromCovers(query, column)) {
    CZelQueryInfo* found_in = nullptr;
    ListMatch match;
    if (CZelQueryInfo* view = QueryBySrcName(query, src_table)) {
      match = SearchSelectList(*view, column);
      if (!match.text.empty() && match.item != nullptr) found_in = view;
    }
    if (found_in == nullptr) match = SearchSourceQueries(query, column, found_in);
    if (found_in != nullptr) {
      const SelectItemField& item = *match.item;
      ZelString name = item.GetAlias();
      if (name.empty()) name = item.GetField();
      if (name.empty()) name = item.GetSrcField();
      column.SetTable(found_in->GetSrcName());
      column.SetField(name);
      column.SetSchema(SchemaOf(query));
      return false;
    }
  }

  CZelSourceInfo* source = query.FindSourceBySrcName(src_table);
  bool from_named = false;
  if (source == nullptr) {
    source = FindNamedQuery(query, zel::ToLower(src_table));
    from_named = source != nullptr;
  }
  if (source != nullptr) source->SetVerified(0);

  CZelObjectInfo* field = query.FindField(from_named ? ZelString() : src_table, src_field);
  if (field == nullptr) field = FindNamedQuery(query, zel::ToLower(src_field));
  if (field == nullptr) {
    query.SetCorrect(teSourceMissing);
    return false;
  }
  if (field->GetResolvedMark() != 0) column.SetResolved(1);
  column.SetField(field->GetName());
  if (source == nullptr) return false;
  column.SetTable(source->GetName());
  column.SetSchema(SchemaOf(query));
  source->SetVerified(1);
  return true;
}

// Only the table written (a FROM entry).
bool ResolveTable(CZelQueryInfo& query, SelectItemField& column) {
  CZelSourceInfo* source = query.FindSourceBySrcName(column.GetSrcTable());
  if (source == nullptr) {
    query.SetCorrect(teSourceMissing);
    return false;
  }
  source->SetVerified(0);
  column.SetTable(source->GetName());
  column.SetSchema(SchemaOf(query));
  source->SetVerified(1);
  return true;
}

// Only the column written.
bool ResolveBareColumn(CZelQueryInfo& query, SelectItemField& column) {
  const ZelString src_field = column.GetSrcField();
  CZelObjectInfo* field = query.FindField(ZelString(), src_field);
  if (src_field != u"*" && !FromCovers(query, column)) {
    CZelQueryInfo* found_in = nullptr;
    ListMatch match = SearchSourceQueries(query, column, found_in);
    if (found_in != nullptr) {
      const ZelString alias = match.item->GetAlias();
      column.SetTable(found_in->GetSrcName());
      column.SetField(alias.empty() ? match.item->GetSrcField() : alias);
      return false;
    }
  }
  const ZelString table_ref = column.GetTableRef();
  if (field == nullptr) {
    column.SetField(src_field);
    column.SetTable(table_ref.empty() ? column.GetSrcTable() : table_ref);
  } else if (!table_ref.empty()) {
    column.SetSrcField(field->GetName());
    column.SetField(field->GetName());
    column.SetTable(column.GetSrcTable());
  } else {
    column.SetField(src_field);
    column.SetTable(table_ref);
  }
  return true;
}

// Sets the target names of a column reference; false when its children are left alone.
bool ResolveColumn(CZelQueryInfo& query, SelectItemField& column) {
  const bool has_table = !column.GetSrcTable().empty();
  const bool has_field = !column.GetSrcField().empty();
  if (has_table && has_field) return ResolveTableColumn(query, column);
  if (has_table) return ResolveTable(query, column);
  if (has_field) return ResolveBareColumn(query, column);
  return true;
}

// Resolves `item` itself; false when its children are left alone.
bool ResolveOwnNames(CZelQueryInfo& query, SelectItem& item) {
  if (item.GetKind() == kSelectItemField) {
    if (auto* column = dynamic_cast<SelectItemField*>(&item)) return ResolveColumn(query, *column);
  } else if (item.GetKind() == kSelectItemFieldRef) {
    // A reference whose FieldRef is a column of the sources stands for that column alone.
    if (auto* ref = dynamic_cast<SelectItemField*>(&item)) {
      if (!ref->Children.empty() && !ref->GetTableRef().empty() && !ref->GetFieldRef().empty() &&
          query.FindField(ZelString(), ref->GetFieldRef()) != nullptr) {
        ref->Children.clear();
        return false;
      }
    }
  }
  return true;
}

// Resolves `root` and the items below it, each before its children and these in order, in a
// loop: an expression thousands of levels deep (a chain of operators) is no recursion as deep.
// Within a lookup scope of the query's database (CZelDatabaseInfo::LookupScope) an item is
// resolved once: a later query whose names lead to it finds its names as they are.
void ResolveItem(CZelQueryInfo& query, SelectItem& root) {
  const CZelDatabaseInfo* database = query.GetDatabaseInfo();
  struct Open {
    SelectItem* item;
    size_t next_child;
  };
  std::vector<Open> open;
  auto enter = [&](SelectItem& item) {
    if (database != nullptr && database->ResolvedInScope(query, &item)) return;
    if (ResolveOwnNames(query, item)) {
      open.push_back({&item, 0});
    } else if (database != nullptr) {
      database->MarkResolvedInScope(query, &item);
    }
  };
  enter(root);
  while (!open.empty()) {
    SelectItem* item = open.back().item;
    const size_t next = open.back().next_child;
    if (next < item->Children.size()) {
      ++open.back().next_child;
      if (SelectItem* child = item->Children[next].get()) enter(*child);
      continue;
    }
    if (database != nullptr) database->MarkResolvedInScope(query, item);
    open.pop_back();
  }
}

}  // namespace

CZelObjectInfo* CZelQueryInfo::FindField(const ZelString& table, const ZelString& column) const {
  // The same question met again on the way to its answer has no answer of its own.
  CZelQueryVisit visit(this, ZelQueryWalk::kFindField,
                       zel::ToUpper(table) + u'\0' + zel::ToUpper(column));
  if (!visit.Entered()) return nullptr;
  if (table.empty()) {
    for (const auto& entry : SourceIDs) {
      CZelSourceInfo* source = FindSourceByID(entry.second);
      if (source == nullptr) {
        MarkCorrect(teSourceMissing);
        return nullptr;
      }
      if (CZelObjectInfo* field = source->GetFieldInfoBySrcName(column)) return field;
    }
    return nullptr;
  }

  CZelSourceInfo* source = FindSourceBySrcName(table);
  if (source == nullptr) {
    MarkCorrect(teSourceMissing);
    return nullptr;
  }
  const auto* query = dynamic_cast<const CZelQueryInfo*>(source);
  if (query == nullptr || query->GetVerified() == 0) {
    return source->GetFieldInfoBySrcName(column);
  }
  // A checked query: the column among the columns it reads.
  for (const auto& entry : query->ColumnRefs) {
    const CFieldObject* ref = entry.second.get();
    if (ref == nullptr) continue;
    if (ref->GetFieldName() == u"*") {
      for (const auto& source_entry : query->SourceIDs) {
        if (CZelSourceInfo* inner = query->FindSourceByID(source_entry.second)) {
          if (CZelObjectInfo* field = inner->GetFieldInfoBySrcName(column)) return field;
        }
      }
    } else if (zel::EqualsNoCase(ref->GetFieldName(), column)) {
      CZelObjectInfo* field = query->FindField(ref->GetTableName(), ref->GetFieldName());
      if (field != nullptr && zel::EqualsNoCase(field->GetSrcName(), column)) return field;
    }
  }
  return nullptr;
}

CZelObjectInfo* CZelQueryInfo::GetFieldInfoBySrcName(const ZelString& src_name) const {
  CZelQueryVisit visit(this, ZelQueryWalk::kFieldBySrcName, zel::ToUpper(src_name));
  if (!visit.Entered()) return nullptr;
  for (const auto& entry : ColumnRefs) {
    const CFieldObject* ref = entry.second.get();
    if (ref == nullptr) continue;
    if (ref->GetFieldName() == u"*") {
      for (const auto& source_entry : SourceIDs) {
        if (CZelSourceInfo* source = FindSourceByID(source_entry.second)) {
          if (CZelObjectInfo* field = source->GetFieldInfoBySrcName(src_name)) return field;
        }
      }
    } else {
      CZelObjectInfo* field = FindField(ref->GetTableName(), ref->GetFieldName());
      if (field != nullptr && zel::EqualsNoCase(field->GetSrcName(), src_name)) return field;
    }
  }
  for (const auto& entry : NamedQueries) {
    CZelQueryInfo* named = entry.second.get();
    if (named != nullptr && zel::EqualsNoCase(named->GetSrcName(), src_name)) {
      named->SetVerified(1);
      return named;
    }
  }
  return nullptr;
}

void CZelQueryInfo::ResolveNames() {
  CZelQueryVisit visit(this, ZelQueryWalk::kResolve);
  if (!visit.Entered()) return;
  std::vector<ItemList*> lists = {&SelectItems, &FromItems, &OrderByItems};
  ItemList no_where;
  lists.push_back(WhereItem ? &WhereItem->Children : &no_where);
  lists.insert(lists.end(), {&GroupByItems, &AuxItems, &SubQueryItems});
  for (ItemList* list : lists) {
    SetVerified(0);
    for (const auto& item : *list) {
      if (item) ResolveItem(*this, *item);
    }
  }
}

ZelTypeErrors CZelQueryInfo::GetCorrect() const {
  CZelQueryVisit visit(this, ZelQueryWalk::kCheck);
  if (!visit.Entered()) return teCorrect;
  if (GetSelected() == 0) MarkVerified(0);

  // The columns it reads.
  int32_t verdict = teCorrect;
  for (const auto& entry : ColumnRefs) {
    const CFieldObject* ref = entry.second.get();
    if (ref == nullptr) continue;
    const ZelString table = ref->GetTableName();
    const ZelString column = ref->GetFieldName();
    if (column == u"*") break;
    if (table.empty() && (zel::EqualsNoCase(column, u"Yes") || zel::EqualsNoCase(column, u"No"))) {
      continue;
    }
    const CZelObjectInfo* field = FindField(table, column);
    if (field == nullptr) {
      // Empty columns and derived tables or columns that stand for a named query are fine.
      if (column.empty()) continue;
      if (!table.empty() && FindNamedQuery(*this, zel::ToLower(table)) != nullptr) continue;
      if (FindNamedQuery(*this, zel::ToLower(column)) != nullptr) continue;
      verdict = teSourceMissing;
      break;
    }
    if (field->GetSelected() == 0) {
      verdict = teSourceMissing;
      break;
    }
  }
  if (IsZelError(verdict)) return static_cast<ZelTypeErrors>(verdict);

  // The tables and queries it reads.
  for (const auto& entry : SourceIDs) {
    if (entry.first == u"*") return static_cast<ZelTypeErrors>(verdict);
    const CZelSourceInfo* source = FindSourceByID(entry.second);
    if (source == nullptr || source->GetSelected() == 0) {
      if (FindNamedQuery(*this, zel::ToLower(entry.second)) != nullptr) continue;
      return teSourceMissing;
    }
    if (source->GetVerified() == 0) {
      verdict = source->CheckCorrect(0);
      if (IsZelError(verdict)) return static_cast<ZelTypeErrors>(verdict);
    }
  }

  // Correct sub-queries override a warning.
  if ((verdict == teCorrect || IsZelWarning(verdict)) && !SubQueries.empty()) {
    verdict = teCorrect;
    for (const auto& sub : SubQueries) {
      if (!sub) continue;
      verdict = sub->GetCorrect();
      if (verdict != teCorrect) break;
    }
  }
  if (verdict != teCorrect) return static_cast<ZelTypeErrors>(verdict);
  MarkVerified(1);
  return teCorrect;
}
