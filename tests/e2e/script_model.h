// Scripts written through the library's schema and insert writers for the end-to-end tests:
// table infos built in a few lines (fields, primary key, foreign keys), a connection opened on
// the private server's database and account, and rows handed to a recordset.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/mysql_recordset.h"
#include "data/variant.h"
#include "e2e/mariadb_server.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_foreign_key_field_info.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index_field_info.h"
#include "schema/mysql_index_info.h"
#include "schema/mysql_table.h"
#include "schema/mysql_table_set.h"
#include "script/mysql_database_connection.h"

namespace zel_e2e {

// How a test's script is written: the connection's output options and its PHP option.
struct ScriptOptions {
  int line_feed_windows = 0;
  int backquotes = 1;
  int comments = 1;
  // The mysql_* functions over mysqli in the script itself (PHP 7 and later); off, the script
  // needs the old functions, which the tests supply with the shim.
  int mysqli_compat = 0;
};

// Opens `connection` on a new script at `path` (UTF-8) that connects to the private server
// with the test account and selects the test database.
inline void OpenScript(CZelMySQLPHPDatabaseConnection& connection, const std::string& path,
                       int port, const ScriptOptions& options) {
  connection.SetMysqliCompat(options.mysqli_compat);
  connection.Create(zel::FromUtf8(path), zel::FromUtf8(MariaDbServer::kDatabase),
                    zel::FromUtf8(MariaDbServer::kHost), static_cast<uint32_t>(port),
                    zel::FromUtf8(MariaDbServer::kUser), zel::FromUtf8(MariaDbServer::kPassword),
                    options.line_feed_windows, options.backquotes, options.comments,
                    /*create_new*/ 1);
}

// A table info of this driver with InnoDB and the given character set (none when empty).
inline std::unique_ptr<CZelMySQLPHPTableInfo> MakeTable(const ZelString& name,
                                                        const ZelString& char_set = u"utf8mb4") {
  auto table = std::make_unique<CZelMySQLPHPTableInfo>();
  table->SetName(name);
  table->SetTableType(u"InnoDB");
  table->SetCharSet(char_set);
  return table;
}

// Appends a column made from its MySQL description to `table`; without `default_text` the
// default is NULL. The field belongs to the table.
inline CZelMySQLPHPFieldInfo* AddField(CZelTableInfo& table, const ZelString& name,
                                       const ZelString& type, int nullable,
                                       std::optional<ZelString> default_text = std::nullopt,
                                       const ZelString& extra = u"") {
  auto field = std::make_unique<CZelMySQLPHPFieldInfo>(name, type, extra,
                                                       default_text.value_or(u""), nullable);
  if (!default_text) field->SetDefault(static_cast<const CZelVariant*>(nullptr), u"");
  field->SetTableInfo(&table);
  table.Fields.push_back(std::move(field));
  return static_cast<CZelMySQLPHPFieldInfo*>(table.Fields.back().get());
}

// Appends an index on the named fields of `table`, ascending, whole columns.
// REQUIRES: every name is a field of the table.
inline CZelMySQLPHPIndexInfo* AddIndex(CZelTableInfo& table, const ZelString& name,
                                       int primary_key, int unique,
                                       std::initializer_list<ZelString> fields) {
  auto index = std::make_unique<CZelMySQLPHPIndexInfo>(name, primary_key, unique, 0, u"");
  for (const ZelString& field_name : fields) {
    auto column = std::make_unique<CZelMySQLPHPIndexFieldInfo>(
        table.GetFieldInfoByName(field_name)->GetID(), 1, 1, 0);
    column->SetFieldName(field_name);
    index->Columns.push_back(std::move(column));
  }
  index->SetTableInfo(&table);
  table.Indexes.push_back(std::move(index));
  return static_cast<CZelMySQLPHPIndexInfo*>(table.Indexes.back().get());
}

// Appends a foreign key of `table` on `referenced`, one (field, referenced field) pair per
// column, by name. REQUIRES: every name is a field of its table.
inline CZelMySQLPHPForeignKeyInfo* AddForeignKey(
    CZelTableInfo& table, const ZelString& name, const CZelTableInfo& referenced,
    std::initializer_list<std::pair<ZelString, ZelString>> pairs, ForeignActions on_delete,
    ForeignActions on_update) {
  auto key = std::make_unique<CZelMySQLPHPForeignKeyInfo>();
  key->SetName(name);
  key->SetRefTableName(referenced.GetName());
  key->SetRefTableID(referenced.GetID());
  key->SetActionDelete(on_delete);
  key->SetActionUpdate(on_update);
  for (const auto& [field_name, ref_name] : pairs) {
    auto pair = std::make_unique<CZelMySQLPHPForeignKeyFieldInfo>(
        table.GetFieldInfoByName(field_name)->GetID(),
        referenced.GetFieldInfoByName(ref_name)->GetID());
    pair->SetFieldName(field_name);
    pair->SetRefFieldName(ref_name);
    key->Columns.push_back(std::move(pair));
  }
  key->SetTableInfo(&table);
  table.ForeignKeys.push_back(std::move(key));
  return static_cast<CZelMySQLPHPForeignKeyInfo*>(table.ForeignKeys.back().get());
}

// One row of values in field order.
using ValueRow = std::vector<CZelVariant>;

// Writes `rows` into the table of that name through a recordset on `tables`: one INSERT per
// row (AddNew), or with `bulk` one multi-row INSERT for all of them (AddBulk, SetBulkRows).
// REQUIRES: the table was created through `tables`; each row has one value per field.
inline void InsertRows(CZelMySQLPHPTableSet& tables, const ZelString& table_name,
                       const std::vector<ValueRow>& rows, bool bulk) {
  CZelMySQLPHPTable table;
  table.Create(&tables, table_name);
  CZelMySQLPHPRecordset recordset;
  recordset.Create(&table, 0);
  if (!bulk) {
    for (const ValueRow& row : rows) {
      recordset.AddNew();
      for (size_t i = 0; i < row.size(); ++i) {
        recordset.SetFieldValue(static_cast<int>(i), &row[i]);
      }
      recordset.Update(1);
    }
    return;
  }
  std::vector<ValueRow> batch(rows.size(), ValueRow(rows.empty() ? 0 : rows.front().size()));
  std::vector<CZelVariant*> pointers;
  for (size_t r = 0; r < rows.size(); ++r) {
    recordset.AddBulk(batch[r].data());
    for (size_t i = 0; i < rows[r].size(); ++i) batch[r][i] = rows[r][i];
    pointers.push_back(batch[r].data());
  }
  recordset.SetBulkRows(pointers);
  recordset.Update(1);
}

}  // namespace zel_e2e
