/*
 * Checks how filters and their conditions are saved to a section store, loaded back and copied.
 * Saving is compared with the store's full text dump, which fixes key names, order and nesting.
 * Loading goes through a factory that makes the test classes, and the copy test destroys the
 * original before it looks at the copy.
 */
#include <gtest/gtest.h>

#include <memory>

#include "data/variant.h"
#include "model/class_factory.h"
#include "model/memory_serializer.h"
#include "model/test_filters.h"
#include "query/filter_info.h"
#include "query_test_util.h"

namespace {

using zel_test::kTestFilterKind;
using zel_test::TestFilterInfo;
using zel_test::TestFilterItemInfo;

// Makes the test filter and condition for their kind; nothing else.
class FilterFactory : public zel::test::NullClassFactory {
 public:
  // Each call gives a new object through a raw pointer, so whoever asked has to take ownership.
  CZelFilterInfo* CreateFilterInfo(DBTypes kind) override {
    return kind == kTestFilterKind ? new TestFilterInfo() : nullptr;
  }
  CZelFilterItemInfo* CreateFilterItemInfo(DBTypes kind) override {
    return kind == kTestFilterKind ? new TestFilterItemInfo() : nullptr;
  }
};

TEST(FilterTest, AnEmptyFilterSavesOnlyItsTwoKeys) {
  TestFilterInfo filter;
  CZelMemorySerializer store;
  filter.Serialize(store);
  EXPECT_EQ(store.Dump(),
            "SQLQuery=\"\"\n"
            "UseSQLQuery=0\n");
}

TEST(FilterTest, ADefaultConditionSavesZerosAndANullValue) {
  TestFilterItemInfo item;
  // No user data is attached until SetData is called.
  EXPECT_EQ(item.GetData(), nullptr);
  EXPECT_EQ(item.GetValue().IsNull(), 1);
  CZelMemorySerializer store;
  item.Serialize(store);
  // A null value writes its flag and type but no Value key, which keeps it distinct from an empty
  // string, saved with IsNULL=0 and an empty Value.
  EXPECT_EQ(store.Dump(),
            "FieldID=\"\"\n"
            "Condition=0\n"
            "ConditionAdd=0\n"
            "[Value]\n"
            "  IsNULL=1\n"
            "  Type=-1\n");
}

TEST(FilterTest, ConditionsSaveInNumberedSectionsAndLoadInOrder) {
  TestFilterInfo filter;
  filter.SetSQLQuery(u"a > 1");
  filter.SetUseSQLQuery(1);
  filter.AddCondition(u"name", u"Smith");
  filter.AddCondition(u"city", u"Köln");
  // The 9 replaces the 2 that AddCondition leaves in the other conditions, so the load must really
  // read the key to pass.
  filter.AddCondition(u"zip", u"")->SetConditionAdd(9);
  CZelMemorySerializer store;
  filter.Serialize(store);
  // Section numbers start at 1 but Conditions is indexed from 0, so Condition2 loads into
  // Conditions[1].
  EXPECT_EQ(store.GetSectionNames(),
            (std::vector<ZelString>{u"Condition1", u"Condition2", u"Condition3"}));
  EXPECT_EQ(store.Dump(),
            "SQLQuery=\"a > 1\"\n"
            "UseSQLQuery=1\n"
            "[Condition1]\n"
            "  FieldID=\"name\"\n"
            "  Condition=1\n"
            "  ConditionAdd=2\n"
            "  [Value]\n"
            "    IsNULL=0\n"
            "    Type=2\n"
            "    Value=\"Smith\"\n"
            "[Condition2]\n"
            "  FieldID=\"city\"\n"
            "  Condition=1\n"
            "  ConditionAdd=2\n"
            "  [Value]\n"
            "    IsNULL=0\n"
            "    Type=2\n"
            "    Value=\"Köln\"\n"
            "[Condition3]\n"
            "  FieldID=\"zip\"\n"
            "  Condition=1\n"
            "  ConditionAdd=9\n"
            "  [Value]\n"
            "    IsNULL=0\n"
            "    Type=2\n"
            "    Value=\"\"\n");

  TestFilterInfo loaded;
  loaded.AddCondition(u"old", u"x");  // discarded by the load
  FilterFactory factory;
  loaded.UnSerialize(store, factory);
  ASSERT_EQ(loaded.Conditions.size(), 3u);
  EXPECT_EQ(loaded.Conditions[1]->GetFieldID(), u"city");
  EXPECT_EQ(loaded.Conditions[1]->GetValue().GetWString(), u"Köln");
  EXPECT_EQ(loaded.Conditions[2]->GetConditionAdd(), 9);
  EXPECT_EQ(loaded.GetSQLQuery(), u"a > 1");
  EXPECT_EQ(loaded.GetUseSQLQuery(), 1);
  CZelMemorySerializer again;
  loaded.Serialize(again);
  // Comparing the whole dump also covers what the checks above do not name, such as the types of
  // the values.
  EXPECT_EQ(again.Dump(), store.Dump());
}

TEST(FilterTest, MissingKeysLoadAsEmptyAndAnySubSectionIsACondition) {
  CZelMemorySerializer store;
  store.OpenSection(u"Whatever", 1);
  // The section is closed while still empty, which returns the store to the top level before the
  // load.
  store.CloseSection();
  TestFilterInfo filter;
  FilterFactory factory;
  filter.UnSerialize(store, factory);
  EXPECT_EQ(filter.GetSQLQuery(), u"");
  EXPECT_EQ(filter.GetUseSQLQuery(), 0);
  ASSERT_EQ(filter.Conditions.size(), 1u);
  EXPECT_EQ(filter.Conditions[0]->GetFieldID(), u"");
  EXPECT_EQ(filter.Conditions[0]->GetCondition(), 0);
  // With no Value section at all, the value still reads as empty text.
  EXPECT_EQ(filter.Conditions[0]->GetValue().GetWString(), u"");
}

TEST(FilterTest, ACopyOwnsNewConditions) {
  auto original = std::make_unique<TestFilterInfo>();
  TestFilterItemInfo* item = original->AddCondition(u"name", u"Smith");
  int marker = 0;
  // The marker lives on the stack, so a condition that tried to free its data would break here.
  item->SetData(&marker);
  std::unique_ptr<TestFilterInfo> copy(original->Clone());
  // Destroying the original first means that conditions shared with the copy would now dangle.
  original.reset();
  ASSERT_EQ(copy->Conditions.size(), 1u);
  EXPECT_EQ(copy->Conditions[0]->GetFieldID(), u"name");
  EXPECT_EQ(copy->Conditions[0]->GetValue().GetWString(), u"Smith");
  EXPECT_EQ(copy->Conditions[0]->GetData(), &marker);  // carried, not owned
  EXPECT_EQ(copy->BuildFilterSQL(), u"name=Smith");
}

TEST(FilterTest, SetReplacesTheFourFields) {
  TestFilterItemInfo item(u"a", 1, CZelVariant(u"x", dtString), 2);
  // The value changes from text to number, so its type has to be replaced together with its
  // content.
  item.Set(u"b", 3, CZelVariant(5, dtNumber), 4);
  EXPECT_EQ(item.GetFieldID(), u"b");
  EXPECT_EQ(item.GetCondition(), 3);
  EXPECT_EQ(item.GetConditionAdd(), 4);
  EXPECT_EQ(item.GetValue().GetInt(), 5);
  EXPECT_EQ(item.GetValue().GetDataType(), dtNumber);
  // A default variant is null, so this clears the value.
  item.SetValue(CZelVariant());
  EXPECT_EQ(item.GetValue().IsNull(), 1);
}

}  // namespace
