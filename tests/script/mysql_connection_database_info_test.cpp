// The connection's database info: made by Recreate in Create, NewDB and SelectDB, handed out
// by GetDatabaseInfo with the character sets offered for MySQL.
#include <gtest/gtest.h>

#include <memory>

#include "frame/exception.h"
#include "mysqltypes/mysql_database_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "script/mysql_database_connection.h"
#include "script_test_util.h"

namespace {

// The tests tell a renewed database info from a kept one by its table list: AddTable puts in one
// table, and an empty list afterwards means that the step in between renewed the info.
class ConnectionDatabaseInfoTest : public zel::test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    Open();
  }
  // Asks the connection again at each call, so no test keeps a reference across a step that renews
  // the info.
  CZelMySQLPHPDatabaseInfo& Info() {
    auto* info = dynamic_cast<CZelMySQLPHPDatabaseInfo*>(connection_.GetDatabaseInfo(0, 0));
    EXPECT_NE(info, nullptr);
    return *info;
  }
  // Puts a table into the database info, so that its renewal shows.
  void AddTable() {
    auto table = std::make_unique<CZelMySQLPHPTableInfo>();
    table->SetDatabaseInfo(&Info());
    Info().Tables.push_back(std::move(table));
  }
};

TEST_F(ConnectionDatabaseInfoTest, OffersTheMySQLCharacterSetsInOrderOnce) {
  // Vector equality compares position by position, so a changed order fails just as a missing or
  // extra name does.
  const std::vector<ZelString> expected = {
      u"armscii8", u"ascii",   u"big5",   u"binary", u"cp1250", u"cp1251",  u"cp1256",
      u"cp1257",   u"cp850",   u"cp852",  u"cp866",  u"dec8",   u"euckr",   u"gb2312",
      u"gbk",      u"geostd8", u"greek",  u"hebrew", u"hp8",    u"keybcs2", u"koi8r",
      u"koi8u",    u"latin1",  u"latin2", u"latin5", u"latin7", u"macce",   u"macroman",
      u"sjis",     u"swe7",    u"tis620", u"ucs2",   u"ujis",   u"utf8"};
  EXPECT_EQ(Info().GetSupportedCharSets(), expected);
  EXPECT_EQ(Info().GetSupportedCharSets().size(), 34u);  // a second call does not add them again
  EXPECT_EQ(Info().GetDBType(), kDBTypeMySQLPHP);
}

TEST_F(ConnectionDatabaseInfoTest, NamesMayNotHoldTheSpecialSymbols) {
  EXPECT_EQ(Info().GetGarbageSymbols(), connection_.GetSpecialSymbols());
  EXPECT_EQ(Info().GetGarbageReplace(), u"_");
  Info().SetName(u"sh:op");
  // SetName takes the name with the colon without throwing; the bad symbol shows only in the
  // result of GetCorrect.
  EXPECT_EQ(Info().GetCorrect(), teInvalidSymbols);
}

// A table is added again before each renewing step, since the previous one left the list empty and
// the next check would otherwise pass without any renewal. The count goes 1 after DeleteDB, 0
// after NewDB, then back to 1 and 0 around SelectDB and around Create.
TEST_F(ConnectionDatabaseInfoTest, NewDBAndSelectDBRenewItAndDeleteDBKeepsIt) {
  AddTable();
  connection_.DeleteDB(u"shop", 0);
  EXPECT_EQ(Info().Tables.size(), 1u);
  connection_.NewDB(u"shop");
  EXPECT_TRUE(Info().Tables.empty());
  AddTable();
  connection_.SelectDB(u"shop");
  EXPECT_TRUE(Info().Tables.empty());
  AddTable();
  connection_.Create(zel::FromUtf8(path_), u"shop", u"localhost", 3306, u"ann", u"pw", 0, 1, 0, 0);
  EXPECT_TRUE(Info().Tables.empty());
  EXPECT_EQ(Info().GetGarbageReplace(), u"_");
}

// The folder does not exist, so Create throws, yet the added table is gone and the 34 character
// sets are there: the info is renewed before the failure and is not rolled back.
TEST_F(ConnectionDatabaseInfoTest, AFailedCreateLeavesTheNewDatabaseInfo) {
  AddTable();
  EXPECT_THROW(connection_.Create(u"/nonexistent-folder/x.php", u"shop", u"localhost", 3306, u"ann",
                                  u"pw", 0, 1, 0, 1),
               CZelMySQLPHPException);
  EXPECT_TRUE(Info().Tables.empty());
  EXPECT_EQ(Info().GetSupportedCharSets().size(), 34u);
}

TEST(ConnectionDatabaseInfoFreshTest, MadeOnFirstUse) {
  CZelMySQLPHPDatabaseConnection connection;
  CZelDatabaseInfo* info = connection.GetDatabaseInfo(0, 0);
  ASSERT_NE(info, nullptr);
  // Other arguments give the same pointer, so the second call neither makes nor selects another
  // info.
  EXPECT_EQ(connection.GetDatabaseInfo(1, 2), info);
  EXPECT_EQ(info->GetGarbageReplace(), u"_");
}

}  // namespace
