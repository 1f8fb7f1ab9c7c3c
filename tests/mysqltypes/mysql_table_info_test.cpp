/*
 * Exercises a MySQL table description: its type and charset options, copy flags, name check,
 * copying, comparison, Configure and saving. Tests of the table alone build it in place, and
 * AddField gives it fields that point back to it. The saving tests share a fixture with one
 * in-memory store: Save writes section T, the test may then alter that section, and Load reads it
 * into a fresh table. Save therefore has to run before Load or any change to the section.
 */
#include "mysqltypes/mysql_table_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "model/memory_serializer.h"
#include "mysqltypes/mysql_database_info.h"
#include "mysqltypes/mysql_field_info.h"
#include "schema/mysql_class_factory.h"

namespace {

// A table info of another driver, as a source of Configure.
class OtherTableInfo : public CZelTableInfo {
 public:
  OtherTableInfo() = default;
  OtherTableInfo(const OtherTableInfo& other, int only_selected)
      : CZelTableInfo(other, only_selected) {}
  DBTypes GetDBType() const override { return 7; }
  OtherTableInfo* Clone(int only_selected) const override {
    return new OtherTableInfo(*this, only_selected);
  }
};

// Links the field to the table before handing over ownership. The field gets the table's address,
// so the table has to stay in place while its fields use it.
void AddField(CZelTableInfo& table, const ZelString& name, const ZelString& type) {
  auto field = std::make_unique<CZelMySQLPHPFieldInfo>(name, type, u"", u"", 1);
  field->SetTableInfo(&table);
  table.Fields.push_back(std::move(field));
}

TEST(MySQLTableInfoTest, NewTableIsMyISAMInLatin1) {
  CZelMySQLPHPTableInfo table;
  EXPECT_EQ(table.GetTableType(), u"MyISAM");
  EXPECT_EQ(table.GetCharSet(), u"latin1");
  EXPECT_EQ(table.GetDBType(), 4);
  table.SetTableType(u"InnoDB");
  table.SetCharSet(u"utf8mb4");
  EXPECT_EQ(table.GetTableType(), u"InnoDB");
  EXPECT_EQ(table.GetCharSet(), u"utf8mb4");
}

TEST(MySQLTableInfoTest, CopiedRowsNeedACreatedTable) {
  CZelMySQLPHPTableInfo table;
  AddField(table, u"a", u"int");
  table.SetCopyStructure(0);
  EXPECT_FALSE(table.GetCopyStructure());
  EXPECT_FALSE(table.GetCopyData());

  // Rows cannot be copied without the table, so switching data on brings back the structure that
  // was switched off above.
  table.SetCopyData(1);
  EXPECT_TRUE(table.GetCopyData());
  EXPECT_TRUE(table.GetCopyStructure());

  table.SetCopyStructure(0);
  EXPECT_FALSE(table.GetCopyStructure());
  EXPECT_FALSE(table.GetCopyData());
}

TEST(MySQLTableInfoTest, JudgesInvalidSymbolsButNotTheLength) {
  CZelMySQLPHPDatabaseInfo database;
  database.SetGarbageSymbols(u"$ ");
  auto owned = std::make_unique<CZelMySQLPHPTableInfo>();
  // Taken before the move: moving a unique_ptr leaves its object where it is, so the reference
  // stays valid.
  CZelMySQLPHPTableInfo& table = *owned;
  database.Tables.push_back(std::move(owned));

  // MySQL allows 64 characters in a table name, yet 100 still count as correct here.
  table.SetName(ZelString(100, u't'));
  EXPECT_EQ(table.GetCorrect(), teCorrect);  // no database yet
  table.SetDatabaseInfo(&database);
  EXPECT_EQ(table.GetCorrect(), teCorrect);
  // The space is among the symbols set on the database above. Once the link is removed there is no
  // such list to check against, and the same name is correct again.
  table.SetName(u"order lines");
  EXPECT_EQ(table.GetCorrect(), teInvalidSymbols);
  table.SetDatabaseInfo(nullptr);
  EXPECT_EQ(table.GetCorrect(), teCorrect);
}

TEST(MySQLTableInfoTest, CopyAndCloneCarryTheOptions) {
  CZelMySQLPHPTableInfo table;
  table.SetName(u"orders");
  table.SetTableType(u"InnoDB");
  table.SetCharSet(u"utf8");
  AddField(table, u"a", u"int");
  AddField(table, u"b", u"text");
  table.Fields[1]->SetSelected(0);

  std::unique_ptr<CZelMySQLPHPTableInfo> clone(table.Clone(1));
  EXPECT_EQ(clone->GetID(), table.GetID());
  EXPECT_EQ(clone->GetTableType(), u"InnoDB");
  EXPECT_EQ(clone->GetCharSet(), u"utf8");
  ASSERT_EQ(clone->Fields.size(), 1u);
  EXPECT_NE(dynamic_cast<CZelMySQLPHPFieldInfo*>(clone->Fields[0].get()), nullptr);
  // The cloned field has to point at the clone, as a pointer to the source would dangle once the
  // source is gone.
  EXPECT_EQ(clone->Fields[0]->GetTableInfo(), clone.get());

  CZelMySQLPHPTableInfo copy(table);
  EXPECT_EQ(copy.Fields.size(), 2u);
  EXPECT_EQ(copy.GetCharSet(), u"utf8");
}

TEST(MySQLTableInfoTest, NeverComparesEqual) {
  CZelMySQLPHPTableInfo table;
  CZelMySQLPHPTableInfo copy(table);
  EXPECT_FALSE(table == table);
  EXPECT_FALSE(table == copy);
  EXPECT_TRUE(table != table);
  EXPECT_TRUE(table != copy);
}

TEST(MySQLTableInfoTest, ConfigureTakesTheOptionsOfAnEarlierMySQLTable) {
  CZelMySQLPHPTableInfo earlier;
  earlier.SetName(u"orders");
  earlier.SetTableType(u"HEAP");
  earlier.SetCharSet(u"cp1250");

  CZelMySQLPHPTableInfo table;
  table.Configure(earlier, 4);
  EXPECT_EQ(table.GetName(), u"orders");
  EXPECT_EQ(table.GetTableType(), u"HEAP");
  EXPECT_EQ(table.GetCharSet(), u"cp1250");
}

TEST(MySQLTableInfoTest, ConfigureFromAnotherClassKeepsItsOwnOptions) {
  OtherTableInfo earlier;
  earlier.SetName(u"orders");

  CZelMySQLPHPTableInfo table;
  table.SetTableType(u"InnoDB");
  table.SetCharSet(u"utf8");
  // Both options were set to values other than the defaults, so a fall back to MyISAM and latin1
  // would show up.
  table.Configure(earlier, 7);
  EXPECT_EQ(table.GetName(), u"orders");
  EXPECT_EQ(table.GetTableType(), u"InnoDB");
  EXPECT_EQ(table.GetCharSet(), u"utf8");
}

class MySQLTableInfoSaveTest : public ::testing::Test {
 protected:
  // Saves `table` into the section "T" of the store.
  void Save(const CZelMySQLPHPTableInfo& table) {
    store_.OpenSection(u"T", 1);
    table.Serialize(store_);
    store_.CloseSection();
  }
  std::unique_ptr<CZelMySQLPHPTableInfo> Load() {
    auto table = std::make_unique<CZelMySQLPHPTableInfo>();
    store_.OpenSection(u"T", 0);
    table->UnSerialize(store_, factory_);
    store_.CloseSection();
    // Depth 0 shows that UnSerialize closed whatever it opened. ASSERT_EQ would not compile here,
    // since it needs a function returning void.
    EXPECT_EQ(store_.Depth(), 0u);
    return table;
  }
  // Writes a section of the older name "MySQL" beside the table's own.
  void AddOlderSection() {
    store_.OpenSection(u"T", 0);
    store_.OpenSection(u"MySQL", 1);
    store_.WriteString(u"TableType", u"BDB", 0);
    store_.WriteString(u"CharSet", u"koi8r", 0);
    store_.CloseSection();
    store_.CloseSection();
  }

  CZelMemorySerializer store_;
  CZelMySQLPHPClassFactory factory_;
};

TEST_F(MySQLTableInfoSaveTest, OptionsGoIntoTheirOwnSection) {
  CZelMySQLPHPTableInfo table;
  table.SetTableType(u"InnoDB");
  table.SetCharSet(u"utf8");
  Save(table);
  EXPECT_THAT(store_.Dump(), ::testing::HasSubstr(
                                 "  [MySQLPHP]\n    TableType=\"InnoDB\"\n    CharSet=\"utf8\"\n"));
  std::unique_ptr<CZelMySQLPHPTableInfo> loaded = Load();
  EXPECT_EQ(loaded->GetTableType(), u"InnoDB");
  EXPECT_EQ(loaded->GetCharSet(), u"utf8");
}

TEST_F(MySQLTableInfoSaveTest, OlderMySQLSectionWinsOverMySQLPHP) {
  CZelMySQLPHPTableInfo table;
  table.SetTableType(u"InnoDB");
  Save(table);
  // T now holds both sections: MySQLPHP with InnoDB and latin1, MySQL with BDB and koi8r.
  AddOlderSection();
  std::unique_ptr<CZelMySQLPHPTableInfo> loaded = Load();
  EXPECT_EQ(loaded->GetTableType(), u"BDB");
  EXPECT_EQ(loaded->GetCharSet(), u"koi8r");
}

TEST_F(MySQLTableInfoSaveTest, SaveWithoutOptionsLoadsEmptyTexts) {
  CZelMySQLPHPTableInfo table;
  Save(table);
  store_.OpenSection(u"T", 0);
  store_.RemoveSection(u"MySQLPHP");
  store_.CloseSection();
  std::unique_ptr<CZelMySQLPHPTableInfo> loaded = Load();
  // A new table starts with MyISAM and latin1, so empty texts mean that loading overwrites the
  // defaults even when the keys are missing.
  EXPECT_EQ(loaded->GetTableType(), u"");
  EXPECT_EQ(loaded->GetCharSet(), u"");
}

}  // namespace
