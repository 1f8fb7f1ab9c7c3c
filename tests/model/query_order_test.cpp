// The database info's handling of its queries: which query reads which, their dependency
// order, their copies and their take-over of an earlier configuration.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/database_info.h"
#include "model/memory_serializer.h"
#include "test_infos.h"

namespace {

using zel_test::TestDatabaseInfo;
using zel_test::TestQueryInfo;

// Joins the names in list order. With names of one letter, a result such as CBAD shows the whole
// order at once.
std::string Order(const CZelDatabaseInfo& db) {
  std::string s;
  for (const auto& query : db.Queries) s += zel::ToUtf8(query->GetName());
  return s;
}

// Gives `query` a sub-query item whose query reads `source`.
void ReadsThroughSubQuery(CZelQueryInfo& query, const CZelObjectInfo& source) {
  // Only the inner query reads the source. The outer query's SourceIDs stay as they were, so a
  // dependency found here can come only through the sub-query.
  auto inner = std::make_unique<TestQueryInfo>(u"inner");
  inner->Reads(source);
  auto item = std::make_unique<SelectItemSubQuery>();
  item->SetQuery(std::move(inner));
  query.SubQueryItems.push_back(std::move(item));
}

// Starts each test with four queries in the order A, B, C, D, none of which reads another. The
// tests keep using the raw pointers after a sort, so sorting must reorder the queries without
// replacing them.
class QueryOrderTest : public ::testing::Test {
 protected:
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

// The dependency has a direction: A reading B does not make B depend on A.
TEST_F(QueryOrderTest, DependsOnFollowsSourcesAndSubQueries) {
  EXPECT_FALSE(db_.QueryDependsOn(*a_, *b_));
  a_->SourceIDs.Set(u"b", zel::ToLower(b_->GetID()));  // IDs match without regard to case
  EXPECT_TRUE(db_.QueryDependsOn(*a_, *b_));
  EXPECT_FALSE(db_.QueryDependsOn(*b_, *a_));

  // Through a sub-query, but only when the query reads something itself.
  ReadsThroughSubQuery(*c_, *d_);
  // C has no entry of its own in SourceIDs yet, so its sub-query is not looked at. The entry added
  // next matches no query here, but it is enough to make the sub-query count.
  EXPECT_FALSE(db_.QueryDependsOn(*c_, *d_));
  c_->SourceIDs.Set(u"t", u"{some table}");
  EXPECT_TRUE(db_.QueryDependsOn(*c_, *d_));
}

TEST_F(QueryOrderTest, QueriesThatReadNothingKeepTheirOrder) {
  db_.SortQueryInfos();
  EXPECT_EQ(Order(db_), "ABCD");
}

// First sort: A at place 0 reads C at place 2, and the two swap, which gives CBAD; A is not merely
// moved behind C. Second sort, from CBAD: B swaps with A (CABD), A swaps with D (CDBA), and B
// swaps with A again (CDAB).
TEST_F(QueryOrderTest, EveryQueryComesAfterTheQueriesItReads) {
  a_->Reads(*c_);
  db_.SortQueryInfos();
  EXPECT_EQ(Order(db_), "CBAD");  // A swapped with what it reads

  b_->Reads(*a_);
  a_->Reads(*d_);
  db_.SortQueryInfos();
  EXPECT_EQ(Order(db_), "CDAB");
}

// Each of the three can reach the others, so no order could satisfy them all. Reads inside such a
// cycle cause no swap, which is also what lets the sort end.
TEST_F(QueryOrderTest, QueriesReadingEachOtherInACycleKeepTheirOrder) {
  a_->Reads(*b_);
  b_->Reads(*c_);
  c_->Reads(*a_);
  db_.SortQueryInfos();  // ends
  EXPECT_EQ(Order(db_), "ABCD");
}

// A and B read each other, so that pair causes no swap, but D lies outside the cycle and must
// still come before B. The size check makes sure that no query was lost or doubled on the way.
TEST_F(QueryOrderTest, ACycleStillComesAfterWhatItReadsOutsideIt) {
  a_->Reads(*b_);
  b_->Reads(*a_);
  b_->Reads(*d_);
  db_.SortQueryInfos();
  const std::string order = Order(db_);
  EXPECT_LT(order.find('D'), order.find('B'));
  EXPECT_EQ(order.size(), 4u);
}

TEST_F(QueryOrderTest, AQueryReadingItselfIsNoObstacle) {
  a_->Reads(*a_);
  b_->Reads(*a_);
  db_.SortQueryInfos();
  EXPECT_EQ(Order(db_), "ABCD");
}

// The order, worked out as the plain rule says: at each place, the query there is swapped with
// the first query after it that it reads (outside a cycle of queries that read each other),
// until it reads none after it.
std::string OrderByTheRule(const CZelDatabaseInfo& db) {
  const size_t count = db.Queries.size();
  std::vector<std::vector<bool>> reads(count, std::vector<bool>(count, false));
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = 0; j < count; ++j) {
      // A query that reads itself is left out here, since it needs no place before itself.
      reads[i][j] = i != j && db.QueryDependsOn(*db.Queries[i], *db.Queries[j]);
    }
  }
  // Extends the direct reads to chains: if i reaches k and k reaches j, then i reaches j. The
  // middle query k has to be the outermost loop, or longer chains could be missed.
  std::vector<std::vector<bool>> reach = reads;
  for (size_t k = 0; k < count; ++k) {
    for (size_t i = 0; i < count; ++i) {
      for (size_t j = 0; j < count; ++j) {
        if (reach[i][k] && reach[k][j]) reach[i][j] = true;
      }
    }
  }
  std::vector<size_t> order(count);
  for (size_t p = 0; p < count; ++p) order[p] = p;
  for (size_t p = 0; p < count; ++p) {
    for (size_t q = p + 1; q < count;) {
      const size_t a = order[p], b = order[q];
      // Two queries that reach each other are in one cycle and are not swapped. Without this
      // condition, A and B reading each other would change places at p forever.
      if (reads[a][b] && !(reach[a][b] && reach[b][a])) {
        std::swap(order[p], order[q]);
        // The query now at p is a different one and may read a query that was already passed over,
        // so the scan starts again right behind p. This ends because each swap leads to a query
        // that cannot reach the earlier one.
        q = p + 1;
      } else {
        ++q;
      }
    }
  }
  std::string text;
  for (size_t p : order) text += zel::ToUtf8(db.Queries[p]->GetName()) + " ";
  return text;
}

// Seeded lists of queries that read others (some in cycles, some through sub-queries) sort as
// the rule says; the seed is printed.
TEST(QueryOrderRuleTest, TheSortFollowsTheRule) {
  // The fixed seed gives the same lists on every run, so the list number in a failure message is
  // enough to find the case again. next(bound) returns values from 0 to bound - 1.
  constexpr uint64_t kSeed = 20270105;
  uint64_t state = kSeed;
  auto next = [&state](uint64_t bound) {  // SplitMix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) % bound;
  };
  for (int list = 0; list < 300; ++list) {
    TestDatabaseInfo db;
    std::vector<TestQueryInfo*> queries;
    const size_t count = 1 + next(12);
    for (size_t q = 0; q < count; ++q) {
      queries.push_back(db.AddQuery(zel::FromUtf8(std::string("Q").append(std::to_string(q)))));
    }
    for (TestQueryInfo* query : queries) {
      // Each query draws up to three sources from the whole list, itself included, so self-reads,
      // repeated sources and cycles all can occur.
      const size_t reads = next(4);
      for (size_t r = 0; r < reads; ++r) {
        const TestQueryInfo& source = *queries[next(count)];
        if (next(6) == 0) {
          // A sub-query counts only if the query has a source of its own, so this entry is needed
          // for the read below to have an effect.
          query->SourceIDs.Set(u"t", u"{some table}");
          ReadsThroughSubQuery(*query, source);
        } else {
          query->SourceIDs.Set(source.GetSrcName(), source.GetID());
        }
      }
    }
    // Must be worked out before the sort, because the rule starts from the order in which the
    // queries stand.
    const std::string expected = OrderByTheRule(db);
    db.SortQueryInfos();
    std::string sorted;
    for (const auto& query : db.Queries) sorted += zel::ToUtf8(query->GetName()) + " ";
    EXPECT_EQ(sorted, expected) << "seed " << kSeed << ", list " << list;
  }
}

// Clone(0) takes all the queries and Clone(1) only the selected ones, so C is absent from the
// second copy. The queries and the queries inside their unions must point to the copy; a link left
// on db_ would dangle once db_ is gone. IDs are shared, so B's ID finds B's counterpart in the
// copy.
TEST_F(QueryOrderTest, ACopyLinksItsQueriesAndTheirUnions) {
  auto united = std::make_unique<CZelQueryUnionInfo>();
  united->Query = std::make_unique<TestQueryInfo>(u"U");
  b_->Unions.push_back(std::move(united));
  c_->SetSelected(0);
  std::unique_ptr<TestDatabaseInfo> all(db_.Clone(0));
  std::unique_ptr<TestDatabaseInfo> selected(db_.Clone(1));
  EXPECT_EQ(Order(*all), "ABCD");
  EXPECT_EQ(Order(*selected), "ABD");
  EXPECT_EQ(all->Queries[1]->GetDatabaseInfo(), all.get());
  ASSERT_EQ(all->Queries[1]->Unions.size(), 1u);
  EXPECT_EQ(all->Queries[1]->Unions[0]->Query->GetDatabaseInfo(), all.get());
  EXPECT_EQ(all->FindQueryInfoByID(b_->GetID()), all->Queries[1].get());
  EXPECT_EQ(all->FindQueryInfoBySrcName(u"b"), all->Queries[1].get());
}

// The match goes by source name: the earlier query has another name, but its source name B matches
// b_. Its upper-case mode is applied to the name taken over. Queries without a counterpart are
// deselected, so an earlier configuration with no queries deselects them all.
TEST_F(QueryOrderTest, ConfigureTakesOverQueriesByNameAndDeselectsTheOthers) {
  TestDatabaseInfo earlier;
  TestQueryInfo* old_b = earlier.AddQuery(u"earlier name");
  old_b->SetSrcName(u"B");
  old_b->SetLowerCase(1);
  db_.Configure(earlier, zel_test::kTestKind);
  EXPECT_EQ(b_->GetSelected(), 1);
  EXPECT_EQ(b_->GetName(), u"EARLIER NAME");
  EXPECT_EQ(a_->GetSelected(), 0);
  EXPECT_EQ(c_->GetSelected(), 0);

  TestDatabaseInfo no_queries;
  db_.Configure(no_queries, zel_test::kTestKind);
  EXPECT_EQ(b_->GetSelected(), 0);
}

}  // namespace

namespace {

// If loading only added to the list, db would end with three queries instead of the one that was
// saved.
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
