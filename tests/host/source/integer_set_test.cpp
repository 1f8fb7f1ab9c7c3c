#include "host/source/integer_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Values at the edges of the blocks, of zero and of the range of 64 bits.
const std::vector<int64_t> kEdges = {
    INT64_MIN, INT64_MIN + 1, -65537, -65536, -65535,        -1,       0, 1, 63,
    64,        65535,         65536,  65537,  INT64_MAX - 1, INT64_MAX};

TEST(IntegerSetTest, HoldsExactlyTheValuesAdded) {
  CZelMemoryBudget budget(int64_t{1} << 20);
  CZelIntegerSet set(&budget);
  EXPECT_TRUE(set.Empty());
  for (size_t i = 0; i < kEdges.size(); i += 2) ASSERT_TRUE(set.Add(kEdges[i]));
  EXPECT_FALSE(set.Empty());
  for (size_t i = 0; i < kEdges.size(); ++i) {
    EXPECT_EQ(set.Contains(kEdges[i]), i % 2 == 0) << kEdges[i];
  }
  ASSERT_TRUE(set.Add(kEdges[0]));  // again: nothing changes
  EXPECT_FALSE(set.Contains(kEdges[1]));
}

TEST(IntegerSetTest, TellsWhetherOneSetLiesInAnother) {
  CZelMemoryBudget budget(int64_t{1} << 20);
  CZelIntegerSet all(&budget), some(&budget), empty(&budget);
  for (int64_t value : kEdges) ASSERT_TRUE(all.Add(value));
  for (int64_t value : {INT64_MIN, int64_t{-1}, int64_t{65536}, INT64_MAX}) {
    ASSERT_TRUE(some.Add(value));
  }
  EXPECT_TRUE(some.IsSubsetOf(all));
  EXPECT_FALSE(all.IsSubsetOf(some));
  EXPECT_TRUE(empty.IsSubsetOf(some));
  EXPECT_FALSE(some.IsSubsetOf(empty));
  ASSERT_TRUE(some.Add(2));  // a block that `all` has, a value that it lacks
  EXPECT_FALSE(some.IsSubsetOf(all));
  CZelIntegerSet far(&budget);
  ASSERT_TRUE(far.Add(int64_t{1} << 40));  // a block that `all` lacks
  EXPECT_FALSE(far.IsSubsetOf(all));
}

TEST(IntegerSetTest, MergesWithoutTakingMoreMemory) {
  CZelMemoryBudget budget(int64_t{1} << 20);
  const int64_t full = budget.Left();
  {
    CZelIntegerSet a(&budget), b(&budget);
    ASSERT_TRUE(a.Add(1));
    ASSERT_TRUE(a.Add(70000));
    ASSERT_TRUE(b.Add(2));   // a block that `a` has
    ASSERT_TRUE(b.Add(-1));  // one it lacks
    EXPECT_EQ(budget.Left(), full - 4 * CZelIntegerSet::kBlockBytes);
    a.Merge(std::move(b));
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(budget.Left(), full - 3 * CZelIntegerSet::kBlockBytes);
    for (int64_t value : {int64_t{1}, int64_t{2}, int64_t{-1}, int64_t{70000}}) {
      EXPECT_TRUE(a.Contains(value)) << value;
    }
    EXPECT_FALSE(a.Contains(3));
    CZelIntegerSet moved = std::move(a);
    EXPECT_TRUE(moved.Contains(70000));
    EXPECT_EQ(budget.Left(), full - 3 * CZelIntegerSet::kBlockBytes);
  }
  EXPECT_EQ(budget.Left(), full);  // every set gave its memory back
}

// Values far apart each take a block of their own: a set stops at its budget and tells so,
// and what it holds stays correct.
TEST(IntegerSetTest, StopsAtItsBudget) {
  CZelMemoryBudget budget(3 * CZelIntegerSet::kBlockBytes);
  CZelIntegerSet set(&budget);
  ASSERT_TRUE(set.Add(0));
  ASSERT_TRUE(set.Add(1 << 20));
  ASSERT_TRUE(set.Add(2 << 20));
  EXPECT_TRUE(set.Add(5));  // in a block it has
  EXPECT_FALSE(set.Add(3 << 20));
  EXPECT_FALSE(set.Contains(3 << 20));
  EXPECT_TRUE(set.Contains(5));
  EXPECT_EQ(budget.Left(), 0);
  CZelIntegerSet other(&budget);
  EXPECT_FALSE(other.Add(0));  // the budget is shared
}

}  // namespace
