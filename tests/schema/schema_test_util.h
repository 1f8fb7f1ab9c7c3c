// Shared helpers of the schema tests: tables, fields, indexes and foreign keys built in a few
// lines, and a script fixture that adds tables through a table set and attaches a table
// object.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "frame/exception.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_foreign_key_field_info.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index_field_info.h"
#include "schema/mysql_index_info.h"
#include "schema/mysql_table.h"
#include "schema/mysql_table_set.h"
#include "script/script_test_util.h"

namespace zel::test {

// An info of this driver's class T that reports another database kind (3), for the checks
// that refuse foreign infos.
template <typename T>
class OtherKind : public T {
 public:
  DBTypes GetDBType() const override { return 3; }
};

// A MySQL column from its description; without `default_text` the default is NULL.
inline std::unique_ptr<CZelMySQLPHPFieldInfo> MakeField(
    const ZelString& name, const ZelString& type, int nullable, const ZelString& extra = u"",
    std::optional<ZelString> default_text = std::nullopt) {
  auto field = std::make_unique<CZelMySQLPHPFieldInfo>(name, type, extra,
                                                       default_text.value_or(u""), nullable);
  if (!default_text) field->SetDefault(static_cast<const CZelVariant*>(nullptr), u"");
  return field;
}

inline CZelMySQLPHPFieldInfo* AddField(CZelTableInfo& table,
                                       std::unique_ptr<CZelMySQLPHPFieldInfo> field) {
  field->SetTableInfo(&table);
  table.Fields.push_back(std::move(field));
  return static_cast<CZelMySQLPHPFieldInfo*>(table.Fields.back().get());
}

inline CZelMySQLPHPFieldInfo* AddField(CZelTableInfo& table, const ZelString& name,
                                       const ZelString& type, int nullable,
                                       const ZelString& extra = u"",
                                       std::optional<ZelString> default_text = std::nullopt) {
  return AddField(table, MakeField(name, type, nullable, extra, default_text));
}

// One index column: the field's name, ascending (nonzero) or descending, the prefix length.
struct IndexColumn {
  ZelString field;
  int order = 1;
  int sub_part = 0;
};

// An index on fields of `table` (by name; a name the table lacks gives an unknown field ID),
// appended to the table and linked to it.
inline CZelMySQLPHPIndexInfo* AddIndex(CZelTableInfo& table, const ZelString& name, int primary_key,
                                       int unique, int full_text,
                                       const std::vector<IndexColumn>& columns) {
  auto index = std::make_unique<CZelMySQLPHPIndexInfo>(name, primary_key, unique, full_text, u"");
  for (const IndexColumn& column : columns) {
    const CZelFieldInfo* field = table.GetFieldInfoByName(column.field);
    auto info = std::make_unique<CZelMySQLPHPIndexFieldInfo>(
        field != nullptr ? field->GetID() : u"{unknown}", column.order, 1, column.sub_part);
    info->SetFieldName(column.field);
    index->Columns.push_back(std::move(info));
  }
  index->SetTableInfo(&table);
  table.Indexes.push_back(std::move(index));
  return static_cast<CZelMySQLPHPIndexInfo*>(table.Indexes.back().get());
}

// A foreign key of `table` on `referenced`, one pair per (field, referenced field) by name.
inline CZelMySQLPHPForeignKeyInfo* AddForeignKey(
    CZelTableInfo& table, const ZelString& name, const CZelTableInfo& referenced,
    const std::vector<std::pair<ZelString, ZelString>>& pairs, ForeignActions on_delete,
    ForeignActions on_update) {
  auto key = std::make_unique<CZelMySQLPHPForeignKeyInfo>();
  key->SetName(name);
  key->SetRefTableName(referenced.GetName());
  key->SetRefTableID(referenced.GetID());
  key->SetActionDelete(on_delete);
  key->SetActionUpdate(on_update);
  for (const auto& [field_name, ref_name] : pairs) {
    const CZelFieldInfo* field = table.GetFieldInfoByName(field_name);
    const CZelFieldInfo* ref = referenced.GetFieldInfoByName(ref_name);
    auto pair = std::make_unique<CZelMySQLPHPForeignKeyFieldInfo>(
        field != nullptr ? field->GetID() : u"{unknown}",
        ref != nullptr ? ref->GetID() : u"{unknown}");
    pair->SetFieldName(field_name);
    pair->SetRefFieldName(ref_name);
    key->Columns.push_back(std::move(pair));
  }
  key->SetTableInfo(&table);
  table.ForeignKeys.push_back(std::move(key));
  return static_cast<CZelMySQLPHPForeignKeyInfo*>(table.ForeignKeys.back().get());
}

inline std::unique_ptr<CZelMySQLPHPTableInfo> MakeTable(const ZelString& name) {
  auto table = std::make_unique<CZelMySQLPHPTableInfo>();
  table->SetName(name);
  return table;
}

// A script fixture with a table set opened on its connection and a table object attached to
// one of the tables that the test adds.
class TableFixture : public ScriptFixture {
 protected:
  // Opens the script (ScriptFixture::Open), a table set on it, adds each of `tables` in
  // order (AddTableEx), attaches the table object to the table named `attach` and writes the
  // mark, so that AfterMark gives what the test writes from here on.
  template <typename... Tables>
  void OpenTables(int backquotes, int comments, const ZelString& attach, const Tables&... tables) {
    ScriptFixture::Open(backquotes, comments);
    tables_.Create(&connection_);
    (tables_.AddTableEx(tables.get(), 0), ...);
    table_.Create(&tables_, attach);
    Mark();
  }
  CZelTableInfo& Info() { return *table_.GetTableInfo(); }

  CZelMySQLPHPTableSet tables_;
  CZelMySQLPHPTable table_;
};

}  // namespace zel::test
