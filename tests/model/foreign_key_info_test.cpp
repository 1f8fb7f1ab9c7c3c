#include "model/foreign_key_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "test_infos.h"

namespace {

using zel_test::TestDatabaseInfo;
using zel_test::TestForeignKeyFieldInfo;
using zel_test::TestForeignKeyInfo;
using zel_test::TestTableInfo;

// Adds a foreign key from `from` to `to` and links it.
TestForeignKeyInfo* Link(TestTableInfo* from, TestTableInfo* to) {
  TestForeignKeyInfo* key =
      from->AddForeignKey(from->GetName() + u"_" + to->GetName(), to->GetName());
  key->UpdateLinks();
  return key;
}

TEST(ForeignKeyInfoTest, UpdateLinksResolvesTheTableAndThePairs) {
  TestDatabaseInfo db;
  TestTableInfo* orders = db.AddTable(u"orders");
  TestTableInfo* customers = db.AddTable(u"Customers");
  orders->AddField(u"customer");
  orders->AddField(u"shop");
  customers->AddField(u"id");
  TestForeignKeyInfo* key = orders->AddForeignKey(u"fk", u"customers");
  key->Columns.emplace_back(new TestForeignKeyFieldInfo(u"Customer", u"ID"));
  // The own field shop exists, but the referenced one does not. The pair is left without either
  // link, which is why its field ID is still empty below.
  key->Columns.emplace_back(new TestForeignKeyFieldInfo(u"shop", u"missing"));
  key->UpdateLinks();
  EXPECT_EQ(key->GetRefTableID(), customers->GetID());
  EXPECT_EQ(key->Columns[0]->GetFieldID(), orders->Fields[0]->GetID());
  EXPECT_EQ(key->Columns[0]->GetRefFieldID(), customers->Fields[0]->GetID());
  EXPECT_EQ(key->Columns[1]->GetFieldID(), u"");  // stopped at the missing field
  EXPECT_EQ(key->GetForeignKeyFieldInfoByName(u"CUSTOMER"), key->Columns[0].get());
  // The second pair has an empty field ID, yet an empty ID finds nothing.
  EXPECT_EQ(key->GetForeignKeyFieldInfoByID(u""), nullptr);
  EXPECT_EQ(key->GetForeignKeyFieldInfo(2), nullptr);

  TestForeignKeyInfo loose;
  loose.SetRefTableName(u"customers");
  loose.UpdateLinks();  // no owner: nothing happens
  EXPECT_EQ(loose.GetRefTableID(), u"");
}

TEST(ForeignKeyInfoTest, ACopyOwnsClonedPairsAndNeverComparesEqual) {
  TestTableInfo table(u"t");
  TestForeignKeyInfo* key = table.AddForeignKey(u"fk", u"other");
  key->SetRefTableID(u"{id}");
  key->Columns.emplace_back(new TestForeignKeyFieldInfo(u"a", u"b"));
  std::unique_ptr<TestForeignKeyInfo> copy(key->Clone(0));
  // The original key and its pairs are destroyed before the checks, so a copy that shared them
  // would be reading freed objects.
  table.ForeignKeys.clear();
  EXPECT_EQ(copy->GetRefTableName(), u"other");
  EXPECT_EQ(copy->GetRefTableID(), u"{id}");
  ASSERT_EQ(copy->GetFieldCount(), 1);
  EXPECT_EQ(copy->Columns[0]->GetRefFieldName(), u"b");
  EXPECT_EQ(copy->GetTableInfo(), nullptr);
  // Even a key compared with itself is unequal, so this operator cannot be used to find out
  // whether a key has changed.
  EXPECT_FALSE(*copy == *copy);
  EXPECT_TRUE(*copy != *copy);
}

// Three tables in one database, which owns them; each test adds the keys it needs.
class HaveCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = db_.AddTable(u"A");
    b_ = db_.AddTable(u"B");
    c_ = db_.AddTable(u"C");
  }
  TestDatabaseInfo db_;
  TestTableInfo* a_ = nullptr;
  TestTableInfo* b_ = nullptr;
  TestTableInfo* c_ = nullptr;
};

TEST_F(HaveCycleTest, AKeyOnItsOwnTableIsNoCycle) { EXPECT_EQ(Link(a_, a_)->HaveCycle(), 0); }

TEST_F(HaveCycleTest, TwoTablesReferringToEachOther) {
  TestForeignKeyInfo* ab = Link(a_, b_);
  TestForeignKeyInfo* ba = Link(b_, a_);
  EXPECT_EQ(ab->HaveCycle(), 1);
  EXPECT_EQ(ba->HaveCycle(), 1);
  ba->SetSelected(0);
  EXPECT_EQ(ab->HaveCycle(), 0);
  // The key is selected again so that the next check starts from a working cycle and breaks it by
  // deselecting table B.
  ba->SetSelected(1);
  b_->SetSelected(0);
  EXPECT_EQ(ab->HaveCycle(), 0);
}

TEST_F(HaveCycleTest, ALongerCycleThroughTheOwningTable) {
  TestForeignKeyInfo* ab = Link(a_, b_);
  Link(b_, c_);
  TestForeignKeyInfo* ca = Link(c_, a_);
  EXPECT_EQ(ab->HaveCycle(), 1);
  ca->SetSelected(0);
  EXPECT_EQ(ab->HaveCycle(), 0);
}

// From A the walk reaches B and then goes round between B and C. It has to notice tables it has
// already met, or it would never end, and the answer is 0 because A is not on that loop.
TEST_F(HaveCycleTest, ACycleThatAvoidsTheOwningTableEnds) {
  TestForeignKeyInfo* ab = Link(a_, b_);
  Link(b_, c_);
  Link(c_, b_);
  EXPECT_EQ(ab->HaveCycle(), 0);
}

// Each link is restored before the next one is broken, so that each check depends on one missing
// link.
TEST_F(HaveCycleTest, MissingLinksCountAsNoLink) {
  TestForeignKeyInfo* ab = Link(a_, b_);
  TestForeignKeyInfo* ba = Link(b_, a_);
  // A key met on the way that has no owner link (as after loading).
  ba->SetTableInfo(nullptr);
  EXPECT_EQ(ab->HaveCycle(), 0);
  ba->SetTableInfo(b_);
  // A table without database info.
  a_->SetDatabaseInfo(nullptr);
  EXPECT_EQ(ab->HaveCycle(), 0);
  a_->SetDatabaseInfo(&db_);
  // A key without owner, and one whose referenced table is unknown.
  TestForeignKeyInfo loose;
  loose.SetRefTableID(b_->GetID());
  EXPECT_EQ(loose.HaveCycle(), 0);
  // The referenced table's name is still B, so the 0 shows that the walk goes by the ID and not by
  // the name.
  ab->SetRefTableID(u"{none}");
  EXPECT_EQ(ab->HaveCycle(), 0);
}

// Within a lookup scope the cycles of the keys are found once for all the tables; every key's
// answer is the search's, whatever the tables and keys selected, keys on their own table, and
// keys that are not linked to the table listing them. Seeded graphs; the seed is printed.
TEST(HaveCycleInScopeTest, AnswersAsTheSearchDoes) {
  constexpr uint64_t kSeed = 20270105;
  uint64_t state = kSeed;
  auto next = [&state](uint64_t bound) {  // SplitMix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) % bound;
  };
  for (int graph = 0; graph < 200; ++graph) {
    TestDatabaseInfo db;
    std::vector<TestTableInfo*> tables;
    const size_t count = 2 + next(10);
    for (size_t t = 0; t < count; ++t) {
      tables.push_back(db.AddTable(zel::FromUtf8(std::string("T").append(std::to_string(t)))));
    }
    std::vector<TestForeignKeyInfo*> keys;
    const size_t key_count = next(3 * count);
    for (size_t k = 0; k < key_count; ++k) {
      TestForeignKeyInfo* key = Link(tables[next(count)], tables[next(count)]);
      key->SetName(key->GetName() + zel::FromUtf8(std::to_string(k)));
      if (next(5) == 0) key->SetSelected(0);
      keys.push_back(key);
    }
    for (TestTableInfo* table : tables) {
      if (next(6) == 0) table->SetSelected(0);
    }
    if (!keys.empty() && next(8) == 0) keys[next(keys.size())]->SetTableInfo(nullptr);
    std::vector<int> searched;
    for (TestForeignKeyInfo* key : keys) searched.push_back(key->HaveCycle());
    CZelDatabaseInfo::LookupScope lookups(db);
    for (size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(keys[k]->HaveCycle(), searched[k])
          << "seed " << kSeed << ", graph " << graph << ", key " << k;
    }
  }
}

// Thousands of paths through a few dozen tables: each table references the two before it. The
// search takes each table once (it once took every path, twice as many with each table).
TEST(HaveCycleInScopeTest, ManyPathsToATableAreSearchedOnce) {
  TestDatabaseInfo db;
  std::vector<TestTableInfo*> tables;
  for (int t = 0; t < 60; ++t)
    tables.push_back(db.AddTable(zel::FromUtf8(std::string("T").append(std::to_string(t)))));
  for (size_t t = 2; t < tables.size(); ++t) {
    Link(tables[t], tables[t - 1]);
    Link(tables[t], tables[t - 2]);
  }
  Link(tables[1], tables[0]);
  TestForeignKeyInfo* last = Link(tables.back(), tables[0]);
  EXPECT_EQ(last->HaveCycle(), 0);
  TestForeignKeyInfo* back = Link(tables[0], tables.back());
  EXPECT_EQ(back->HaveCycle(), 1);
  EXPECT_EQ(last->HaveCycle(), 1);
}

}  // namespace
