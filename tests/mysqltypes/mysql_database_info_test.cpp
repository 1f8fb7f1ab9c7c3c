/*
 * Checks how a MySQL database description lists its table types, keeps and clones its character
 * sets and tables, judges its own name and compares with another. Each test builds its own object,
 * so no state passes between them.
 */
#include "mysqltypes/mysql_database_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mysqltypes/mysql_table_info.h"

namespace {

TEST(MySQLDatabaseInfoTest, SupportedTableTypesAreMadeAnewOnEachCall) {
  CZelMySQLPHPDatabaseInfo database;
  const std::vector<ZelString> expected = {u"InnoDB", u"MyISAM", u"HEAP", u"BDB", u"ISAM"};
  EXPECT_EQ(database.GetSupportedTableTypes(), expected);
  // A list that grew with repeated calls would fail here.
  EXPECT_EQ(database.GetSupportedTableTypes(), expected);
}

TEST(MySQLDatabaseInfoTest, CharacterSetsAreFilledByTheUserAndCopied) {
  CZelMySQLPHPDatabaseInfo database;
  EXPECT_TRUE(database.GetSupportedCharSets().empty());
  // The getter's result is assigned to, so it must refer to the stored list, not a copy.
  database.GetSupportedCharSets() = {u"latin1", u"utf8"};
  database.SetName(u"shop");
  auto table = std::make_unique<CZelMySQLPHPTableInfo>();
  table->SetName(u"orders");
  database.Tables.push_back(std::move(table));

  std::unique_ptr<CZelMySQLPHPDatabaseInfo> clone(database.Clone(0));
  EXPECT_EQ(clone->GetDBType(), 4);
  EXPECT_EQ(clone->GetName(), u"shop");
  EXPECT_EQ(clone->GetSupportedCharSets(), (std::vector<ZelString>{u"latin1", u"utf8"}));
  ASSERT_EQ(clone->Tables.size(), 1u);
  EXPECT_NE(dynamic_cast<CZelMySQLPHPTableInfo*>(clone->Tables[0].get()), nullptr);
  // The cloned table must point at the clone; a pointer to the source would dangle once that
  // database is gone.
  EXPECT_EQ(clone->Tables[0]->GetDatabaseInfo(), clone.get());
}

TEST(MySQLDatabaseInfoTest, JudgesItsNameByItsOwnInvalidSymbols) {
  CZelMySQLPHPDatabaseInfo database;
  database.SetName(u"my shop");
  EXPECT_EQ(database.GetCorrect(), teCorrect);
  database.SetGarbageSymbols(u" $");
  EXPECT_EQ(database.GetCorrect(), teInvalidSymbols);
  database.SetName(u"my_shop");
  EXPECT_EQ(database.GetCorrect(), teCorrect);
}

TEST(MySQLDatabaseInfoTest, AlwaysComparesEqual) {
  CZelMySQLPHPDatabaseInfo a;
  CZelMySQLPHPDatabaseInfo b;
  // Only the names differ, so the name plays no part in equality.
  b.SetName(u"other");
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
}

}  // namespace
