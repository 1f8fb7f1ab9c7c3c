// The database info's handling of its queries: which query reads which, their dependency
// order, their copies and their take-over of an earlier configuration.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/database_info.h"
#include "model/memory_serializer.h"
#include "test_infos.h"

namespace {

using zel_test::TestDatabaseInfo;
using zel_test::TestQueryInfo;

// Joins the query names in their current positions, so with one-letter names "CBAD" means C is
// first and D last.
std::string Order(const CZelDatabaseInfo& db) {
  std::string s;
  for (const auto& query : db.Queries) s += zel::ToUtf8(query->GetName());
  return s;
}

// Gives `query` a sub-query item whose query reads `source`.
void ReadsThroughSubQuery(CZelQueryInfo& query, const CZelObjectInfo& source) {
  // Ownership passes from the inner query to the item and from the item to `query`; `source`
  // itself is only recorded by name and ID.
  auto inner = std::make_unique<TestQueryInfo>(u"inner");
  inner->Reads(source);
  auto item = std::make_unique<SelectItemSubQuery>();
  item->SetQuery(std::move(inner));
  query.SubQueryItems.push_back(std::move(item));
}

class QueryOrderTest : public ::testing::Test {
 protected:
  // The members are borrowed pointers to queries that db_ owns. Tests go on using them after
  // SortQueryInfos, so sorting has to move the queries within the list and not replace them.
  void SetUp() override {
    a_ = db_.AddQuery(u"A");
    b_ = db_.AddQuery(u"B");
    c_ = db_.AddQuery(u"C");
    d_ = db_.AddQuery(u"D");
  }
  TestDatabaseInfo db_;
  TestQueryInfo* a_ = nullptr;
  TestQueryInfo* b_ = nullptr;
  TestQueryInfo* c_ = nullptr;
  TestQueryInfo* d_ = nullptr;
};

TEST_F(QueryOrderTest, DependsOnFollowsSourcesAndSubQueries) {
  EXPECT_FALSE(db_.QueryDependsOn(*a_, *b_));
  a_->SourceIDs.Set(u"b", zel::ToLower(b_->GetID()));  // IDs match without regard to case
  EXPECT_TRUE(db_.QueryDependsOn(*a_, *b_));
  EXPECT_FALSE(db_.QueryDependsOn(*b_, *a_));

  // Through a sub-query, but only when the query reads something itself.
  ReadsThroughSubQuery(*c_, *d_);
  EXPECT_FALSE(db_.QueryDependsOn(*c_, *d_));
  // This ID belongs to none of the four queries. It merely makes C's own source list non-empty,
  // which is what lets the sub-query's read of D count.
  c_->SourceIDs.Set(u"t", u"{some table}");
  EXPECT_TRUE(db_.QueryDependsOn(*c_, *d_));
}

TEST_F(QueryOrderTest, QueriesThatReadNothingKeepTheirOrder) {
  db_.SortQueryInfos();
  EXPECT_EQ(Order(db_), "ABCD");
}

TEST_F(QueryOrderTest, EveryQueryComesAfterTheQueriesItReads) {
  a_->Reads(*c_);
  db_.SortQueryInfos();
  EXPECT_EQ(Order(db_), "CBAD");  // A swapped with what it reads

  // The reads add up: A still reads C from the first step, so now B needs A, and A needs both C
  // and D.
  b_->Reads(*a_);
  a_->Reads(*d_);
  db_.SortQueryInfos();
  // From CBAD, swapping B with A gives CABD, A with D gives CDBA, and B with A gives CDAB, where
  // each read source stands before its reader.
  EXPECT_EQ(Order(db_), "CDAB");
}

TEST_F(QueryOrderTest, QueriesReadingEachOtherInACycleKeepTheirOrder) {
  a_->Reads(*b_);
  b_->Reads(*c_);
  // This closes the ring A, B, C, A. No order can satisfy the three reads, so the sort must give
  // up on them and still end.
  c_->Reads(*a_);
  db_.SortQueryInfos();  // ends
  EXPECT_EQ(Order(db_), "ABCD");
}

TEST_F(QueryOrderTest, ACycleStillComesAfterWhatItReadsOutsideIt) {
  a_->Reads(*b_);
  b_->Reads(*a_);
  b_->Reads(*d_);
  db_.SortQueryInfos();
  const std::string order = Order(db_);
  // Only the position of D before B is fixed here; A and B read each other, so their mutual order
  // is left open.
  EXPECT_LT(order.find('D'), order.find('B'));
  EXPECT_EQ(order.size(), 4u);
}

TEST_F(QueryOrderTest, AQueryReadingItselfIsNoObstacle) {
  a_->Reads(*a_);
  b_->Reads(*a_);
  db_.SortQueryInfos();
  EXPECT_EQ(Order(db_), "ABCD");
}

TEST_F(QueryOrderTest, ACopyLinksItsQueriesAndTheirUnions) {
  auto united = std::make_unique<CZelQueryUnionInfo>();
  // U is never given a database info, so the link checked on the copy below must have been set by
  // the copying itself.
  united->Query = std::make_unique<TestQueryInfo>(u"U");
  b_->Unions.push_back(std::move(united));
  c_->SetSelected(0);
  std::unique_ptr<TestDatabaseInfo> all(db_.Clone(0));
  // Clone(1) leaves out queries that are not selected, so C is gone here, while Clone(0) above
  // keeps it.
  std::unique_ptr<TestDatabaseInfo> selected(db_.Clone(1));
  EXPECT_EQ(Order(*all), "ABCD");
  EXPECT_EQ(Order(*selected), "ABD");
  EXPECT_EQ(all->Queries[1]->GetDatabaseInfo(), all.get());
  ASSERT_EQ(all->Queries[1]->Unions.size(), 1u);
  EXPECT_EQ(all->Queries[1]->Unions[0]->Query->GetDatabaseInfo(), all.get());
  // A copied query keeps its ID, so the original's ID finds the copy inside the copied database.
  EXPECT_EQ(all->FindQueryInfoByID(b_->GetID()), all->Queries[1].get());
  EXPECT_EQ(all->FindQueryInfoBySrcName(u"b"), all->Queries[1].get());
}

TEST_F(QueryOrderTest, ConfigureTakesOverQueriesByNameAndDeselectsTheOthers) {
  TestDatabaseInfo earlier;
  TestQueryInfo* old_b = earlier.AddQuery(u"earlier name");
  // The source name is what pairs this query with B; its target name matches nothing in db_.
  old_b->SetSrcName(u"B");
  old_b->SetLowerCase(1);
  db_.Configure(earlier, zel_test::kTestKind);
  EXPECT_EQ(b_->GetSelected(), 1);
  // Both the name and the case setting were taken over: with SetLowerCase(1) the name reads in
  // capitals.
  EXPECT_EQ(b_->GetName(), u"EARLIER NAME");
  EXPECT_EQ(a_->GetSelected(), 0);
  EXPECT_EQ(c_->GetSelected(), 0);

  TestDatabaseInfo no_queries;
  // Configuring from a database without queries deselects B as well, so an earlier match does not
  // last.
  db_.Configure(no_queries, zel_test::kTestKind);
  EXPECT_EQ(b_->GetSelected(), 0);
}

}  // namespace

namespace {

TEST(QueryLoadTest, LoadingReplacesTheQueriesHeld) {
  zel_test::TestDatabaseInfo saved;
  saved.AddQuery(u"new");
  CZelMemorySerializer store;
  saved.Serialize(store);
  zel_test::TestDatabaseInfo db;
  db.AddQuery(u"old1");
  db.AddQuery(u"old2");
  zel_test::TestClassFactory factory;
  db.UnSerialize(store, factory);  // the old queries are deleted, not leaked
  ASSERT_EQ(db.Queries.size(), 1u);
  EXPECT_EQ(db.Queries[0]->GetName(), u"new");
}

}  // namespace
