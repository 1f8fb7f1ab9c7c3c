#include "schema/mysql_query_info.h"

#include <gtest/gtest.h>

#include <ostream>

#include "case_names.h"
#include "model/memory_serializer.h"
#include "mysqltypes/mysql_database_info.h"
#include "query/query_test_util.h"
#include "schema/mysql_class_factory.h"

namespace {

using zel::test::AddQuery;
using zel::test::AddTable;
using zel::test::Column;
using zel::test::Item;
using zel::test::Reads;
using zel::test::TestDatabaseInfo;

// A query whose items are plain texts: name resolution leaves them as they are.
void AddTexts(std::vector<std::unique_ptr<SelectItem>>& list,
              std::initializer_list<const char16_t*> texts) {
  // The list takes ownership of each new item. The texts are appended in order, which is the order
  // they have in the built clause.
  for (const char16_t* text : texts) list.push_back(Item(kSelectItemExpression, text));
}

TEST(MySQLQueryInfoTest, IsOfThisLibrarysKindAndClonesItsClass) {
  CZelMySQLPHPQueryInfo query;
  query.SetName(u"v");
  AddTexts(query.SelectItems, {u"a"});
  EXPECT_EQ(query.GetDBType(), 4);
  // The call goes through the base class, as a caller that does not know the driver would make it.
  // The caller owns the result, and the cast below shows that the derived class was kept.
  std::unique_ptr<CZelQueryInfo> clone(static_cast<const CZelQueryInfo&>(query).Clone(0));
  ASSERT_NE(dynamic_cast<CZelMySQLPHPQueryInfo*>(clone.get()), nullptr);
  EXPECT_EQ(clone->GetID(), query.GetID());
  EXPECT_EQ(clone->GetName(), u"v");
  EXPECT_EQ(clone->BuildQuerySQL(), u"SELECT a");
}

struct ModeCase {
  int32_t mode;
  const char16_t* expected;
};

// Makes a failing case show its mode number in place of the bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class SelectModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SelectModeTest, FollowsSelect) {
  CZelMySQLPHPQueryInfo query;
  query.SetSelectMode(GetParam().mode);
  AddTexts(query.SelectItems, {u"a", u"b"});
  AddTexts(query.FromItems, {u"t"});
  EXPECT_EQ(query.BuildQuerySQL(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SelectModeTest,
    ::testing::Values(ModeCase{0, u"SELECT a,b FROM t"}, ModeCase{1, u"SELECT ALL a,b FROM t"},
                      ModeCase{2, u"SELECT DISTINCT a,b FROM t"},
                      ModeCase{3, u"SELECT DISTINCTROW a,b FROM t"},
                      ModeCase{4, u"SELECT a,b FROM t"}, ModeCase{-1, u"SELECT a,b FROM t"}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      return "mode_" + zel::test::SpelledCaseName(zel::ToText(info.param.mode));
    });

TEST(MySQLQueryInfoTest, EmptySelectListLeavesTwoBlanks) {
  CZelMySQLPHPQueryInfo query;
  AddTexts(query.FromItems, {u"t"});
  // The blank after SELECT and the blank before FROM both stay when there is nothing between them.
  EXPECT_EQ(query.BuildQuerySQL(), u"SELECT  FROM t");
}

TEST(MySQLQueryInfoTest, ClausesComeInTheirOrder) {
  CZelMySQLPHPQueryInfo query;
  AddTexts(query.SelectItems, {u"a", u"COUNT(*)"});
  AddTexts(query.FromItems, {u"t", u"u"});
  // The children of the WHERE item are joined without a separator, so " AND " brings its own
  // blanks. The select, FROM, GROUP BY and ORDER BY lists are joined with commas.
  query.WhereItem = std::make_unique<SelectItem>();
  AddTexts(query.WhereItem->Children, {u"t.x = u.x", u" AND ", u"a > 1"});
  AddTexts(query.GroupByItems, {u"a", u"b"});
  AddTexts(query.OrderByItems, {u"a DESC", u"b"});
  // Items in this list do not reach the text, and the expected statement has no trace of them.
  AddTexts(query.AuxItems, {u"not rendered"});
  EXPECT_EQ(query.BuildQuerySQL(),
            u"SELECT a,COUNT(*) FROM t,u WHERE t.x = u.x AND a > 1 GROUP BY a,b "
            u"ORDER BY a DESC,b");
}

TEST(MySQLQueryInfoTest, WhereWithoutConditionIsLeftOut) {
  CZelMySQLPHPQueryInfo query;
  AddTexts(query.SelectItems, {u"a"});
  query.WhereItem = std::make_unique<SelectItem>();
  // The condition comes from the children. Text on the item itself does not count, so without
  // children the word WHERE is left out too.
  query.WhereItem->SetText(u"ignored");
  EXPECT_EQ(query.BuildQuerySQL(), u"SELECT a");
}

TEST(MySQLQueryInfoTest, LimitAppendsOffsetAndCount) {
  CZelMySQLPHPQueryInfo query;
  AddTexts(query.SelectItems, {u"a"});
  AddTexts(query.FromItems, {u"t"});
  AddTexts(query.OrderByItems, {u"a"});
  EXPECT_EQ(query.BuildQuerySQL(), u"SELECT a FROM t ORDER BY a");
  // The first number is the offset and the second the count: MySQL skips 10 rows and returns up to
  // 20. The same query had no LIMIT before this call.
  query.SetLimit(10, 20);
  EXPECT_EQ(query.BuildQuerySQL(), u"SELECT a FROM t ORDER BY a LIMIT 10,20");
}

TEST(MySQLQueryInfoTest, NamesAreResolvedBeforeTheTextIsBuilt) {
  TestDatabaseInfo database;
  auto* orders = AddTable(database, u"Orders", u"orders");
  // The first argument is the name in MySQL and the second the source name. The items below use
  // source names, so Orders.OrderID must come out as `orders`.`order_id`.
  orders->AddField(u"order_id", u"OrderID");
  orders->AddField(u"total", u"Total");
  auto* query = AddQuery<CZelMySQLPHPQueryInfo>(database, u"Big", u"big");
  Reads(*query, *orders);
  query->SelectItems.push_back(Column(u"Orders", u"OrderID"));
  // Without a table name this column is not resolved: it is put in backquotes but stays `Total`,
  // while the qualified one becomes `orders`.`total`.
  query->SelectItems.push_back(Column(u"", u"Total"));
  // An empty column name makes the item stand for the table alone, as FROM needs it.
  query->FromItems.push_back(Column(u"Orders", u""));
  query->WhereItem = std::make_unique<SelectItem>();
  query->WhereItem->Children.push_back(Column(u"Orders", u"Total"));
  query->WhereItem->Children.push_back(Item(kSelectItemExpression, u" > 100"));
  query->OrderByItems.push_back(Column(u"Orders", u"Total"));
  EXPECT_EQ(query->BuildQuerySQL(),
            u"SELECT `orders`.`order_id`,`Total` FROM `orders` WHERE `orders`.`total` > 100 "
            u"ORDER BY `orders`.`total`");
}

TEST(MySQLQueryInfoTest, FactoryMakesItForThisLibrarysKindOnly) {
  CZelMySQLPHPClassFactory factory;
  std::unique_ptr<CZelQueryInfo> query(factory.CreateQueryInfo(kDBTypeMySQLPHP));
  EXPECT_NE(dynamic_cast<CZelMySQLPHPQueryInfo*>(query.get()), nullptr);
  // For a kind it does not know the factory returns null and does not throw.
  EXPECT_EQ(std::unique_ptr<CZelQueryInfo>(factory.CreateQueryInfo(0)), nullptr);
}

TEST(MySQLQueryInfoTest, QueriesOfADatabaseSaveLoadAndSaveAgain) {
  CZelMySQLPHPDatabaseInfo database;
  for (const char16_t* name : {u"first", u"second"}) {
    auto* query = AddQuery<CZelMySQLPHPQueryInfo>(database, name, name);
    // These values are set so that the round trip has something to carry. The select item added
    // below is not stored, and the loaded query has an empty list.
    query->SetLowerCase(2);
    query->SetSelected(0);
    AddTexts(query->SelectItems, {u"not saved"});
  }
  CZelMemorySerializer saved;
  database.Serialize(saved);

  // Loading needs the factory to create the objects, which is how the loaded queries come to be of
  // the derived class again.
  CZelMySQLPHPClassFactory factory;
  CZelMySQLPHPDatabaseInfo loaded;
  loaded.UnSerialize(saved, factory);
  ASSERT_EQ(loaded.Queries.size(), 2u);
  EXPECT_NE(dynamic_cast<CZelMySQLPHPQueryInfo*>(loaded.Queries[1].get()), nullptr);
  EXPECT_EQ(loaded.Queries[1]->GetSrcName(), u"second");
  EXPECT_EQ(loaded.Queries[1]->GetSelected(), 0);
  EXPECT_TRUE(loaded.Queries[1]->SelectItems.empty());
  CZelMemorySerializer again;
  loaded.Serialize(again);
  // Equal dumps show that loading lost nothing of what is saved, even though the select items are
  // gone.
  EXPECT_EQ(again.Dump(), saved.Dump());
}

}  // namespace
