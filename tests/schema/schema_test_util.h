// Shared helpers of the schema tests: tables, fields, indexes and foreign keys built in a few
// lines, and a script fixture whose file holds only what the test writes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/exception.h"
#include "frame/library.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "platform/host_app.h"
#include "schema/mysql_foreign_key_field_info.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index_field_info.h"
#include "schema/mysql_index_info.h"
#include "script/mysql_database_connection.h"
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
inline CZelMySQLPHPIndexInfo* AddIndex(CZelTableInfo& table, const ZelString& name,
                                       int primary_key, int unique, int full_text,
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

// A connection appending to an empty script: the file then holds "<?php", what the test
// wrote, and "?>" at the close. Comments off unless asked for.
class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
    zel::SetAppName(u"Converter");
  }
  void TearDown() override { zel::SetAppName(u""); }

  void Open(int backquotes = 1, int comments = 0) {
    std::ofstream(path_, std::ios::trunc).close();
    connection_.Create(zel::FromUtf8(path_), u"shop", u"localhost", 3306, u"ann", u"pw", 0,
                       backquotes, comments, 0);
  }
  // What the test wrote: the file without the "<?php" line and the closing "?>" lines, or
  // an empty text when nothing was written.
  std::string Body() {
    connection_.CloseFile();
    std::string text = ReadFile(path_);
    const std::string open = "<?php\n";
    const std::string close = "?>\n\n";
    if (text.empty()) return text;
    EXPECT_EQ(text.substr(0, open.size()), open);
    EXPECT_GE(text.size(), open.size() + close.size());
    EXPECT_EQ(text.substr(text.size() - close.size()), close);
    return text.substr(open.size(), text.size() - open.size() - close.size());
  }

  // Writes a marker line; AfterMark then gives only what was written after the last one
  // (opening the script again would renew the connection's database info).
  void Mark() { connection_.WriteLine(kMark); }
  std::string AfterMark() {
    const std::string body = Body();
    const std::string mark = zel::ToUtf8(kMark) + "\n";
    const size_t at = body.rfind(mark);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? body : body.substr(at + mark.size());
  }

  static constexpr char16_t kMark[] = u"// ----";
  std::string path_ = TempPath(".php");
  CZelMySQLPHPDatabaseConnection connection_;
};

// The wrapper that WriteQuery puts around a statement already escaped for PHP.
inline std::string Wrapped(const std::string& php_query) {
  return "if ( !mysql_query('" + php_query +
         "')) {\n"
         "\techo 'Error: '.mysql_error();\n"
         "\tmysql_close(); exit;\n"
         "}\n";
}

}  // namespace zel::test
