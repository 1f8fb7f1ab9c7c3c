// Shared helpers of the query tests: column references and items with backquotes, and
// queries, tables and fields linked into a test database.
#pragma once

#include <memory>

#include "model/test_infos.h"
#include "query/query_info.h"
#include "query/select_item.h"

namespace zel::test {

using zel_test::TestDatabaseInfo;
using zel_test::TestFieldInfo;
using zel_test::TestTableInfo;

// A class factory that knows no kind: every result is null.
class NullClassFactory : public CZelClassFactory {
 public:
  CZelTableInfo* CreateTableInfo(DBTypes) override { return nullptr; }
  CZelQueryInfo* CreateQueryInfo(DBTypes) override { return nullptr; }
  CZelFieldInfo* CreateFieldInfo(DBTypes) override { return nullptr; }
  CZelIndexInfo* CreateIndexInfo(DBTypes) override { return nullptr; }
  CZelForeignKeyInfo* CreateForeignKeyInfo(DBTypes) override { return nullptr; }
  CZelFilterInfo* CreateFilterInfo(DBTypes) override { return nullptr; }
  CZelFilterItemInfo* CreateFilterItemInfo(DBTypes) override { return nullptr; }
};

// A column reference as written (source table and column), rendered with backquotes.
inline std::unique_ptr<SelectItemField> Column(const ZelString& src_table,
                                               const ZelString& src_field,
                                               const ZelString& alias = ZelString()) {
  auto column = std::make_unique<SelectItemField>();
  column->SetSrcTable(src_table);
  column->SetSrcField(src_field);
  column->SetAlias(alias);
  column->SetQuoteOpen(u"`");
  column->SetQuoteClose(u"`");
  return column;
}

// A plain item of the kind with the stored text.
inline std::unique_ptr<SelectItem> Item(int32_t kind, const ZelString& text) {
  auto item = std::make_unique<SelectItem>();
  item->SetKind(kind);
  item->SetText(text);
  return item;
}

// A table of the database under source name `src_name` and target name `name`.
inline TestTableInfo* AddTable(TestDatabaseInfo& database, const ZelString& src_name,
                               const ZelString& name) {
  TestTableInfo* table = database.AddTable(src_name);
  table->SetName(name);
  return table;
}

// A query of the database (class Q) under source name `src_name` and target name `name`.
template <typename Q = CZelQueryInfo>
Q* AddQuery(CZelDatabaseInfo& database, const ZelString& src_name, const ZelString& name) {
  auto* query = new Q();
  query->SetSrcName(src_name);
  query->SetName(name);
  query->SetDatabaseInfo(&database);
  database.Queries.emplace_back(query);
  return query;
}

// Records that `query` reads `source` (SourceIDs: source name to ID).
inline void Reads(CZelQueryInfo& query, const CZelObjectInfo& source) {
  query.SourceIDs.Set(source.GetSrcName(), source.GetID());
}

// Records that `query` reads the column as written (ColumnRefs).
inline void ReadsColumn(CZelQueryInfo& query, const ZelString& table, const ZelString& field) {
  query.ColumnRefs.Set(table + u"." + field, std::make_unique<CFieldObject>(table, field));
}

}  // namespace zel::test
