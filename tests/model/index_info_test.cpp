/*
 * Checks how an index looks up its columns, links them to the fields of its table, copies and
 * compares itself and passes selection on. Columns carry a field name and, once UpdateLinks has
 * run, the ID of that field in the owning table. Lookups by name and comparisons go through the
 * owner, so an index without one behaves differently.
 */
#include "model/index_info.h"

#include <gtest/gtest.h>

#include <memory>

#include "test_infos.h"

namespace {

using zel_test::TestIndexFieldInfo;
using zel_test::TestIndexInfo;
using zel_test::TestTableInfo;

TEST(IndexInfoTest, GetFieldIsNullOutsideTheList) {
  TestIndexInfo empty;
  EXPECT_EQ(empty.GetField(0), nullptr);
  TestTableInfo table(u"t");
  table.AddField(u"a");
  table.AddField(u"b");
  TestIndexInfo* index = table.AddIndex(u"ix", {u"a", u"b"});
  EXPECT_EQ(index->GetField(-1), nullptr);
  EXPECT_EQ(index->GetField(2), nullptr);
  EXPECT_EQ(index->GetField(1)->GetFieldName(), u"b");
  EXPECT_EQ(index->GetFieldCount(), 2);
}

TEST(IndexInfoTest, LookupsByIDMatchExactlyAndByNameGoThroughTheOwner) {
  TestTableInfo table(u"t");
  table.AddField(u"Code");
  TestIndexInfo* index = table.AddIndex(u"ix", {u"code"});
  const ZelString id = table.Fields[0]->GetID();
  EXPECT_EQ(index->Columns[0]->GetFieldID(), id);  // linked by UpdateLinks, case ignored
  EXPECT_EQ(index->GetFieldByID(id), index->Columns[0].get());
  // The ID must match in case too, although names are matched without regard to it.
  EXPECT_EQ(index->GetFieldByID(zel::ToLower(id)), nullptr);
  EXPECT_EQ(index->GetFieldByName(u"CODE"), index->Columns[0].get());
  EXPECT_EQ(index->GetFieldByName(u"other"), nullptr);

  index->Columns.emplace_back(new TestIndexFieldInfo());  // a column with an empty ID
  // A column that was never linked cannot be found by asking for an empty ID.
  EXPECT_EQ(index->GetFieldByID(u""), nullptr);

  // Without an owner there is no table in which to look the name up, so the answer is null.
  TestIndexInfo ownerless;
  ownerless.Columns.emplace_back(new TestIndexFieldInfo(id));
  EXPECT_EQ(ownerless.GetFieldByName(u"Code"), nullptr);
}

// Field c exists in the table, but the missing b ends the loop before c gets its turn. A column
// with an empty ID therefore does not prove that its own field is missing.
TEST(IndexInfoTest, UpdateLinksStopsAtTheFirstMissingField) {
  TestTableInfo table(u"t");
  table.AddField(u"a");
  table.AddField(u"c");
  TestIndexInfo* index = table.AddIndex(u"ix", {u"a", u"b", u"c"});
  EXPECT_EQ(index->Columns[0]->GetFieldID(), table.Fields[0]->GetID());
  EXPECT_EQ(index->Columns[1]->GetFieldID(), u"");
  EXPECT_EQ(index->Columns[2]->GetFieldID(), u"");  // not reached
}

TEST(IndexInfoTest, ACopyOwnsClonedColumnsAndHasNoOwner) {
  TestTableInfo table(u"t");
  table.AddField(u"a");
  table.AddField(u"b");
  table.AddField(u"c");
  auto* original = new TestIndexInfo();
  for (const char16_t* name : {u"a", u"b", u"c"})
    original->Columns.emplace_back(new TestIndexFieldInfo(name));
  // This sets only the link to the table and does not add the index to the table's list, so the
  // test still owns it and deletes it below.
  original->SetTableInfo(&table);
  std::unique_ptr<TestIndexInfo> copy(original->Clone(0));
  delete original;
  ASSERT_EQ(copy->GetFieldCount(), 3);
  EXPECT_EQ(copy->GetField(0)->GetFieldName(), u"a");
  EXPECT_EQ(copy->GetField(2)->GetFieldName(), u"c");
  EXPECT_EQ(copy->GetTableInfo(), nullptr);
}

// The comparison is not symmetric. With no owner on the left the result is equal, even though
// loose_a has a column and loose_b has none; with no owner only on the right it is unequal.
TEST(IndexInfoTest, ComparesColumnsThroughBothOwners) {
  TestIndexInfo loose_a;
  TestIndexInfo loose_b;
  loose_a.Columns.emplace_back(new TestIndexFieldInfo(u"x"));
  EXPECT_TRUE(loose_a == loose_b);  // no owner on this side

  TestTableInfo source(u"s");
  source.AddField(u"a");
  source.AddField(u"b");
  TestTableInfo target(u"t");
  // Fields of two tables have different IDs, so columns can match only by field name, and "a"
  // matches "A".
  target.AddField(u"A");
  target.AddField(u"b");
  TestIndexInfo* left = source.AddIndex(u"ix", {u"a", u"b"});
  TestIndexInfo* right = target.AddIndex(u"ix", {u"a", u"b"});
  EXPECT_TRUE(*left == *right);
  EXPECT_FALSE(*left != *right);

  // A column on the other side whose field this side lacks is ignored; the reverse is not.
  target.AddField(u"extra");
  right->Columns.emplace_back(new TestIndexFieldInfo(u"extra"));
  // The new column has no field ID until it is linked, and the comparison needs that link.
  right->UpdateLinks();
  EXPECT_TRUE(*left == *right);
  EXPECT_FALSE(*right == *left);

  // A column of another field makes them unequal.
  TestIndexInfo* other = target.AddIndex(u"ix2", {u"b"});
  EXPECT_FALSE(*left == *other);
  EXPECT_FALSE(*left == loose_b);  // the other side has no owner
}

// The table has no fields and just this index, so its own flag follows the index down and up
// again.
TEST(IndexInfoTest, SelectingAnOwnedIndexMakesTheTableRecompute) {
  TestTableInfo table(u"t");
  TestIndexInfo* index = table.AddIndex(u"ix", {});
  index->SetSelected(0);
  EXPECT_EQ(table.GetSelected(), 0);  // nothing selected is left
  index->SetSelected(1);
  EXPECT_EQ(table.GetSelected(), 1);

  TestIndexInfo ownerless;
  ownerless.SetSelected(0);
  EXPECT_EQ(ownerless.GetSelected(), 0);
}

// Index a does not claim to be the primary key and is passed over; b and c both do, and the
// earlier one wins.
TEST(IndexInfoTest, PrimaryKeyIsTheFirstIndexThatSaysSo) {
  TestTableInfo table(u"t");
  EXPECT_EQ(table.GetPrimaryKeyInfo(), nullptr);
  table.AddIndex(u"a", {});
  TestIndexInfo* pk = table.AddIndex(u"b", {});
  pk->SetPrimaryKey(1);
  table.AddIndex(u"c", {})->SetPrimaryKey(1);
  EXPECT_EQ(table.GetPrimaryKeyInfo(), pk);
}

}  // namespace
