/*
 * Checks which objects the MySQL class factory makes, and that tables and databases survive saving
 * and loading. A model is built by hand, serialized into memory, loaded into a second object with
 * the factory creating the parts, and serialized again; the two dumps must match. Getters then
 * confirm that the loaded parts have the MySQL classes and the expected values, since equal dumps
 * alone would not show the class.
 */
#include "schema/mysql_class_factory.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/memory_serializer.h"
#include "mysqltypes/mysql_database_info.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index_field_info.h"
#include "schema/mysql_index_info.h"
#include "schema/mysql_query_info.h"

namespace {

// The factory hands over raw pointers that the caller must delete, hence the unique_ptr wrappers.
// Other kinds give null, and filters give null even for kind 4, so callers have to check the
// result.
TEST(MySQLClassFactoryTest, MakesMySQLInfosOfKind4Only) {
  CZelMySQLPHPClassFactory factory;
  std::unique_ptr<CZelTableInfo> table(factory.CreateTableInfo(4));
  std::unique_ptr<CZelFieldInfo> field(factory.CreateFieldInfo(4));
  std::unique_ptr<CZelIndexInfo> index(factory.CreateIndexInfo(4));
  std::unique_ptr<CZelForeignKeyInfo> key(factory.CreateForeignKeyInfo(4));
  std::unique_ptr<CZelQueryInfo> query(factory.CreateQueryInfo(4));
  EXPECT_NE(dynamic_cast<CZelMySQLPHPTableInfo*>(table.get()), nullptr);
  EXPECT_NE(dynamic_cast<CZelMySQLPHPFieldInfo*>(field.get()), nullptr);
  EXPECT_NE(dynamic_cast<CZelMySQLPHPIndexInfo*>(index.get()), nullptr);
  EXPECT_NE(dynamic_cast<CZelMySQLPHPForeignKeyInfo*>(key.get()), nullptr);
  EXPECT_NE(dynamic_cast<CZelMySQLPHPQueryInfo*>(query.get()), nullptr);
  for (DBTypes kind : {0, 1, 3, 5}) {
    EXPECT_EQ(factory.CreateTableInfo(kind), nullptr) << kind;
    EXPECT_EQ(factory.CreateFieldInfo(kind), nullptr) << kind;
    EXPECT_EQ(factory.CreateIndexInfo(kind), nullptr) << kind;
    EXPECT_EQ(factory.CreateForeignKeyInfo(kind), nullptr) << kind;
    EXPECT_EQ(factory.CreateQueryInfo(kind), nullptr) << kind;
  }
  EXPECT_EQ(factory.CreateFilterInfo(4), nullptr);
  EXPECT_EQ(factory.CreateFilterItemInfo(4), nullptr);
}

// A MySQL table with fields, linked to a database.
std::unique_ptr<CZelMySQLPHPTableInfo> MakeTable(const ZelString& name) {
  auto table = std::make_unique<CZelMySQLPHPTableInfo>();
  table->SetName(name);
  table->SetSrcName(u"src_" + name);
  table->SetTableType(u"InnoDB");
  table->SetCharSet(u"utf8");
  struct Column {
    const char16_t* name;
    const char16_t* type;
    const char16_t* extra;
    const char16_t* def;
    int nullable;
  };
  const Column columns[] = {
      {u"id", u"int(11) unsigned", u"auto_increment", u"", 0},
      {u"title", u"varchar(40)", u"", u"none", 1},
      {u"created", u"timestamp", u"", u"now()", 0},
  };
  for (const auto& c : columns) {
    // The nullable flag comes last, after the default: created is a timestamp with default now()
    // that does not accept NULL.
    auto field =
        std::make_unique<CZelMySQLPHPFieldInfo>(c.name, c.type, c.extra, c.def, c.nullable);
    field->UpdateTypeMappedString();
    // The children keep a plain pointer to the table. Returning the unique_ptr from this function
    // moves only the pointer, not the table, so these links stay valid.
    field->SetTableInfo(table.get());
    table->Fields.push_back(std::move(field));
  }
  auto index = std::make_unique<CZelMySQLPHPIndexInfo>(u"PRIMARY", 1, 1, 0, u"");
  index->SetSrcName(u"pk_" + name);
  // The index names its column by the field's ID, so the fields must be in the table before this
  // step.
  index->Columns.push_back(
      std::make_unique<CZelMySQLPHPIndexFieldInfo>(table->Fields[0]->GetID(), 1, 0, 0));
  index->SetTableInfo(table.get());
  table->Indexes.push_back(std::move(index));
  auto key = std::make_unique<CZelMySQLPHPForeignKeyInfo>();
  key->SetName(u"fk_" + name);
  key->SetTableInfo(table.get());
  table->ForeignKeys.push_back(std::move(key));
  // Deselecting title gives the table test a flag to look for after loading.
  table->Fields[1]->SetSelected(0);
  table->SetOverwriteTable(1);
  return table;
}

TEST(MySQLClassFactoryTest, TableSavedLoadedAndSavedAgainGivesTheSameSave) {
  CZelMySQLPHPClassFactory factory;
  std::unique_ptr<CZelMySQLPHPTableInfo> table = MakeTable(u"orders");

  CZelMemorySerializer first;
  table->Serialize(first);
  // The table's own kind selects the class. A kind unknown to the factory would give null, and the
  // next call would dereference it.
  std::unique_ptr<CZelTableInfo> loaded(factory.CreateTableInfo(table->GetDBType()));
  loaded->UnSerialize(first, factory);
  CZelMemorySerializer second;
  loaded->Serialize(second);

  // Comparing whole dumps also covers saved values that no getter below reads.
  EXPECT_EQ(second.Dump(), first.Dump());
  auto* mysql = dynamic_cast<CZelMySQLPHPTableInfo*>(loaded.get());
  ASSERT_NE(mysql, nullptr);
  EXPECT_EQ(mysql->GetTableType(), u"InnoDB");
  ASSERT_EQ(loaded->Indexes.size(), 1u);
  EXPECT_NE(dynamic_cast<CZelMySQLPHPIndexInfo*>(loaded->Indexes[0].get()), nullptr);
  ASSERT_EQ(loaded->ForeignKeys.size(), 1u);
  EXPECT_EQ(loaded->ForeignKeys[0]->GetName(), u"fk_orders");
  ASSERT_EQ(loaded->Fields.size(), 3u);
  EXPECT_NE(dynamic_cast<CZelMySQLPHPFieldInfo*>(loaded->Fields[2].get()), nullptr);
  EXPECT_EQ(loaded->Fields[2]->GetName(), u"created");
  EXPECT_EQ(loaded->Fields[2]->GetTypeMappedString(), u"TIMESTAMP, NOT NULL");
  EXPECT_FALSE(loaded->Fields[1]->GetSelected());
}

TEST(MySQLClassFactoryTest, DatabaseSavedLoadedAndSavedAgainGivesTheSameSave) {
  CZelMySQLPHPClassFactory factory;
  CZelMySQLPHPDatabaseInfo database;
  database.SetName(u"shop");
  // The leading blank is deliberate test data: the last check fails if loading trims the text.
  database.SetGarbageSymbols(u" $");
  for (const char16_t* name : {u"orders", u"lines"}) {
    std::unique_ptr<CZelMySQLPHPTableInfo> table = MakeTable(name);
    // The tables point back to a database declared before them, which therefore outlives them.
    table->SetDatabaseInfo(&database);
    database.Tables.push_back(std::move(table));
  }
  auto view = std::make_unique<CZelMySQLPHPQueryInfo>();
  view->SetName(u"open_orders");
  database.Queries.push_back(std::move(view));

  CZelMemorySerializer first;
  database.Serialize(first);
  CZelMySQLPHPDatabaseInfo loaded;
  // The target starts out empty, so the two tables and the query found in it can come only from
  // the save.
  loaded.UnSerialize(first, factory);
  CZelMemorySerializer second;
  loaded.Serialize(second);

  EXPECT_EQ(second.Dump(), first.Dump());
  ASSERT_EQ(loaded.Tables.size(), 2u);
  EXPECT_EQ(loaded.Tables[1]->GetName(), u"lines");
  ASSERT_EQ(loaded.Queries.size(), 1u);
  EXPECT_EQ(loaded.Queries[0]->GetName(), u"open_orders");
  EXPECT_EQ(loaded.GetGarbageSymbols(), u" $");
}

}  // namespace
