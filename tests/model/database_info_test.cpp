/*
 * Checks how a database info holds its tables and queries together: saving and loading through an
 * in-memory serializer, flags passed between the database and its tables, searches, cloning, key
 * links, and taking over settings from an earlier project. Tests build their own objects, so no
 * state passes from one to the next; the Configure tests share a fixture that sets up the earlier
 * project anew for each. Tables come from AddTable, which hands back a plain pointer while the
 * database keeps the table in its list. Several tests pin down what is left unchanged as well as
 * what changes.
 */
#include "model/database_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/memory_serializer.h"
#include "test_infos.h"

namespace {

using zel_test::TestClassFactory;
using zel_test::TestDatabaseInfo;
using zel_test::TestTableInfo;

// Reads one integer option back as text. The section is closed again before returning, so calls
// can follow one another on the same store. A key that was not written gives "-99", which none of
// the expected values equals.
ZelString Section(CZelMemorySerializer& store, const ZelString& name, const ZelString& key) {
  store.OpenSection(name, 0);
  ZelString value = zel::ToText(store.ReadInt(key, -99));
  store.CloseSection();
  return value;
}

// A new object and one loaded from an empty store differ on purpose here: MaxQuant is saved as
// 100, but a missing key reads as 1, and OverwriteDatabase is saved as 0 but reads as 1 when
// missing. Changing either set of defaults changes what projects lacking those keys load as.
TEST(DatabaseInfoTest, DefaultsAsSavedAndAsReadFromAnEmptyProject) {
  TestDatabaseInfo db;
  CZelMemorySerializer store;
  db.Serialize(store);
  EXPECT_EQ(Section(store, u"Options", u"BulkInsert"), u"1");
  EXPECT_EQ(Section(store, u"Options", u"MaxQuant"), u"100");
  EXPECT_EQ(Section(store, u"Options", u"UseHistoryCopyData"), u"1");
  EXPECT_EQ(Section(store, u"Options", u"CleanHistoryAfterUse"), u"1");
  EXPECT_EQ(Section(store, u"Options", u"MaxThreads"), u"1");
  EXPECT_EQ(Section(store, u"Options", u"OverwriteDatabase"), u"0");

  // Nothing was written to this store, so each value below is the fallback that UnSerialize uses
  // for a missing key.
  CZelMemorySerializer empty;
  TestClassFactory factory;
  TestDatabaseInfo loaded;
  loaded.UnSerialize(empty, factory);
  EXPECT_EQ(loaded.GetOverwriteDatabase(), 1);
  EXPECT_EQ(loaded.GetAutoStructureUpdate(), 1);
  EXPECT_EQ(loaded.GetBulkInsert(), 0);
  EXPECT_EQ(loaded.GetMaxQuant(), 1);
  EXPECT_EQ(loaded.GetUseHistoryCopyData(), 0);
  EXPECT_EQ(loaded.GetCleanHistoryAfterUse(), 0);
  EXPECT_EQ(loaded.GetMaxThreads(), 1);
}

// CaseState keeps 16 bits, so 0x12345 loads as 0x2345; MaxThreads keeps 8, so 0x1FF (511) loads as
// 0xFF (255). Larger values are cut off, not rejected or clamped.
TEST(DatabaseInfoTest, LoadKeepsTheLowBitsOfCaseStateAndMaxThreads) {
  CZelMemorySerializer store;
  store.OpenSection(u"Options", 1);
  store.WriteInt(u"CaseState", 0x12345);
  store.WriteInt(u"MaxThreads", 0x1FF);
  store.CloseSection();
  TestClassFactory factory;
  TestDatabaseInfo db;
  db.UnSerialize(store, factory);
  EXPECT_EQ(db.GetCaseState(), 0x2345);
  EXPECT_EQ(db.GetMaxThreads(), 0xFF);
}

TEST(DatabaseInfoTest, SelectionGoesDownAndComesBackUp) {
  TestDatabaseInfo db;
  db.UpdateSelected();
  EXPECT_EQ(db.GetSelected(), 0);  // no tables
  TestTableInfo* a = db.AddTable(u"a");
  TestTableInfo* b = db.AddTable(u"b");
  db.UpdateSelected();
  EXPECT_EQ(db.GetSelected(), 1);
  db.SetSelected(0);
  EXPECT_EQ(db.GetSelected(), 0);
  EXPECT_EQ(a->GetSelected(), 0);
  EXPECT_EQ(b->GetSelected(), 0);
  // Selecting one table is enough to select the database, and its sibling stays deselected.
  b->SetSelected(1);
  EXPECT_EQ(db.GetSelected(), 1);
  EXPECT_EQ(a->GetSelected(), 0);
  // The database already reads 1 through b, so this call changes nothing; a can stay deselected
  // under a selected database.
  db.SetSelected(1);  // unchanged: the tables are not visited
  EXPECT_EQ(a->GetSelected(), 0);
}

TEST(DatabaseInfoTest, OverwriteGoesDownOnlyWhenItIsSwitchedOn) {
  TestDatabaseInfo db;
  TestTableInfo* a = db.AddTable(u"a");
  db.SetOverwriteDatabase(1);
  EXPECT_EQ(a->GetOverwriteTable(), 1);
  TestTableInfo* b = db.AddTable(u"b");
  db.SetOverwriteDatabase(1);  // already set: b is not visited
  EXPECT_EQ(b->GetOverwriteTable(), 0);
  db.SetOverwriteDatabase(0);
  EXPECT_EQ(a->GetOverwriteTable(), 1);
}

// Two tables whose names differ only in case may stand in one list; a search by name then gives
// the earlier one. A search without a match gives null, and tables are not found by the query
// finders, even by their own ID.
TEST(DatabaseInfoTest, FindersIgnoreCaseAndTakeTheFirstMatch) {
  TestDatabaseInfo db;
  TestTableInfo* first = db.AddTable(u"Orders");
  db.AddTable(u"ORDERS");
  first->SetSrcName(u"src_orders");
  EXPECT_EQ(db.FindTableInfoByName(u"orders"), first);
  EXPECT_EQ(db.FindTableInfoBySrcName(u"SRC_ORDERS"), first);
  EXPECT_EQ(db.FindTableInfoByID(zel::ToLower(first->GetID())), first);
  EXPECT_EQ(db.FindTableInfoByName(u"none"), nullptr);
  EXPECT_EQ(db.FindQueryInfoBySrcName(u"orders"), nullptr);
  EXPECT_EQ(db.FindQueryInfoByID(first->GetID()), nullptr);
}

TEST(DatabaseInfoTest, ACopyHoldsClonedLinkedTablesButNoSchemaName) {
  TestDatabaseInfo db;
  db.SetSchemaName(u"dbo");
  db.SetVersion(u"8.0");
  db.SetAuxText(u"aux");
  db.SetGarbageSymbols(u"#");
  db.SetOverwriteTables(1);
  db.Properties.Set(u"k", u"v");
  db.AddTable(u"a")->AddField(u"f");
  TestTableInfo* b = db.AddTable(u"b");
  b->AddField(u"g");
  b->AddField(u"h")->SetSelected(0);
  // With a deselected here and field h above, Clone(1) should leave just table b with field g,
  // while Clone(0) copies both tables and both of b's fields.
  db.Tables[0]->SetSelected(0);

  // The caller owns what Clone returns, hence the unique_ptr.
  std::unique_ptr<TestDatabaseInfo> all(db.Clone(0));
  std::unique_ptr<TestDatabaseInfo> selected(db.Clone(1));
  EXPECT_EQ(all->GetSchemaName(), u"");
  EXPECT_EQ(all->GetVersion(), u"8.0");
  EXPECT_EQ(all->GetAuxText(), u"aux");
  EXPECT_EQ(all->GetGarbageSymbols(), u"#");
  EXPECT_EQ(all->GetOverwriteTables(), 1);
  ASSERT_NE(all->Properties.Find(u"k"), nullptr);
  EXPECT_EQ(*all->Properties.Find(u"k"), u"v");
  ASSERT_EQ(all->Tables.size(), 2u);
  EXPECT_EQ(all->Tables[1]->GetDatabaseInfo(), all.get());
  EXPECT_EQ(all->Tables[1]->Fields.size(), 2u);
  ASSERT_EQ(selected->Tables.size(), 1u);
  EXPECT_EQ(selected->Tables[0]->GetName(), u"b");
  EXPECT_EQ(selected->Tables[0]->Fields.size(), 1u);  // cloned with the same flag
  // The copy's schema name is empty and the source's is "dbo", yet they compare equal, so equality
  // does not cover the schema name.
  EXPECT_TRUE(*all == db);
  EXPECT_FALSE(*all != db);
}

TEST(DatabaseInfoTest, SetTablesDoneMarksEveryTable) {
  TestDatabaseInfo db;
  db.AddTable(u"a");
  db.AddTable(u"b");
  db.SetTablesDone(3);
  EXPECT_EQ(db.Tables[0]->GetDone(), 3);
  EXPECT_EQ(db.Tables[1]->GetDone(), 3);
}

TEST(DatabaseInfoTest, UpdateLinksResolvesKeysAcrossTables) {
  TestDatabaseInfo db;
  TestTableInfo* a = db.AddTable(u"a");
  TestTableInfo* b = db.AddTable(u"b");
  a->AddField(u"x");
  b->AddField(u"y");
  auto* index = a->AddIndex(u"ix", {u"x"});
  // Cleared so that the ID checked below can only come from UpdateLinks, which finds the field by
  // its name.
  index->Columns[0]->SetFieldID(u"");
  // The key names its table as "B" while the table is "b", so the link must be resolved without
  // regard to case.
  auto* key = a->AddForeignKey(u"fk", u"B");
  key->Columns.emplace_back(new zel_test::TestForeignKeyFieldInfo(u"x", u"y"));
  db.UpdateLinks();
  EXPECT_EQ(index->Columns[0]->GetFieldID(), a->Fields[0]->GetID());
  EXPECT_EQ(key->GetRefTableID(), b->GetID());
  EXPECT_EQ(key->Columns[0]->GetRefFieldID(), b->Fields[0]->GetID());
}

class DatabaseConfigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    earlier_.SetOverwriteTables(1);
    earlier_.SetAutoStructureUpdate(1);
    earlier_.SetBulkInsert(0);
    earlier_.SetMaxThreads(4);
    earlier_.SetVersion(u"5.7");
    earlier_.SetGarbageReplace(u"_");
    earlier_.Properties.Set(u"p", u"1");
    TestTableInfo* known = earlier_.AddTable(u"known_target");
    known->SetSrcName(u"known");
    known->SetCopyData(0);
    // Copying data is off in one earlier table and copying structure in the other, so a new table
    // gets both options only if they are gathered over all the earlier tables.
    earlier_.AddTable(u"other")->SetCopyStructure(0);  // still copies its data
  }
  TestDatabaseInfo earlier_;
};

TEST_F(DatabaseConfigureTest, TablesFoundTakeOverAndTablesNotFoundFollowAutoUpdate) {
  TestDatabaseInfo db;
  db.SetSchemaName(u"keep");
  db.Properties.Set(u"p", u"0");
  db.Properties.Set(u"own", u"x");
  // Matches the earlier source name "known" despite the case, and so takes over the target name
  // "known_target" and its copy options.
  TestTableInfo* known = db.AddTable(u"KNOWN");
  TestTableInfo* fresh = db.AddTable(u"fresh");
  // Deselected first, so that the 1 expected below must have been set by Configure.
  fresh->SetSelected(0);
  db.Configure(earlier_, zel_test::kTestKind);

  EXPECT_EQ(db.GetOverwriteTables(), 1);
  EXPECT_EQ(db.GetBulkInsert(), 0);
  EXPECT_EQ(db.GetMaxThreads(), 4);
  EXPECT_EQ(db.GetVersion(), u"5.7");
  EXPECT_EQ(db.GetGarbageReplace(), u"_");
  EXPECT_EQ(db.GetSchemaName(), u"keep");
  // A property in both takes the earlier value; one that only this database has survives.
  EXPECT_EQ(*db.Properties.Find(u"p"), u"1");
  EXPECT_EQ(*db.Properties.Find(u"own"), u"x");

  EXPECT_EQ(known->GetName(), u"known_target");
  EXPECT_EQ(known->GetCopyData(), 0);
  EXPECT_EQ(known->GetCopyStructure(), 1);
  // Not found: selected as AutoStructureUpdate, copy options as any selected earlier table
  // had them (one copied data, one the structure), and overwritten as OverwriteTables says.
  EXPECT_EQ(fresh->GetSelected(), 1);
  EXPECT_EQ(fresh->GetCopyData(), 1);
  EXPECT_EQ(fresh->GetCopyStructure(), 1);
  EXPECT_EQ(fresh->GetOverwriteTable(), 1);
}

// The new table is not overwritten either, although the earlier OverwriteTables is 1. As it is the
// only table, the database ends up deselected too.
TEST_F(DatabaseConfigureTest, WithoutAutoUpdateANewTableIsDeselected) {
  earlier_.SetAutoStructureUpdate(0);
  TestDatabaseInfo db;
  TestTableInfo* fresh = db.AddTable(u"fresh");
  db.Configure(earlier_, zel_test::kTestKind);
  EXPECT_EQ(fresh->GetSelected(), 0);
  EXPECT_EQ(fresh->GetOverwriteTable(), 0);
  EXPECT_EQ(db.GetSelected(), 0);
}

TEST(DatabaseInfoTest, LoadingReplacesWhatTheListsHeld) {
  TestDatabaseInfo saved;
  saved.AddTable(u"new");
  CZelMemorySerializer store;
  saved.Serialize(store);
  TestDatabaseInfo db;
  db.AddTable(u"old1");
  db.AddTable(u"old2");
  TestClassFactory factory;
  db.UnSerialize(store, factory);  // the old tables are deleted, not leaked
  ASSERT_EQ(db.Tables.size(), 1u);
  EXPECT_EQ(db.Tables[0]->GetName(), u"new");
  // Loading alone does not link a table to its database, unlike Clone, whose tables point to the
  // copy.
  EXPECT_EQ(db.Tables[0]->GetDatabaseInfo(), nullptr);
}

// Within a lookup scope every lookup gives what the search of the list gives: the first of a
// name in list order, letter case ignored (the name with its case mode applied), none for a
// name that no info has.
TEST(DatabaseLookupScopeTest, AnswersAsTheSearchesDo) {
  TestDatabaseInfo db;
  TestTableInfo* first = db.AddTable(u"Orders");
  first->SetSrcName(u"orders_src");
  TestTableInfo* second = db.AddTable(u"ORDERS");  // the same name, later in the list
  second->SetSrcName(u"Orders_Src");
  TestTableInfo* upper = db.AddTable(u"lines");
  upper->SetLowerCase(1);  // its name reads LINES
  db.AddQuery(u"v")->SetSrcName(u"view_src");
  db.AddQuery(u"w")->SetSrcName(u"VIEW_SRC");
  // Collects the results in a fixed order, three per text and then the ID lookups, so two runs can
  // be compared pointer by pointer. Nulls count as well, so a wrong hit shows up as a difference.
  auto answers = [&db] {
    std::vector<const void*> found;
    for (const char16_t* text : {u"orders", u"ORDERS_SRC", u"lines", u"LINES", u"nothing", u""}) {
      found.push_back(db.FindTableInfoByName(text));
      found.push_back(db.FindTableInfoBySrcName(text));
      found.push_back(db.FindQueryInfoBySrcName(text));
    }
    for (const auto& table : db.Tables) {
      found.push_back(db.FindTableInfoByID(zel::ToLower(table->GetID())));
    }
    for (const auto& query : db.Queries) found.push_back(db.FindQueryInfoByID(query->GetID()));
    found.push_back(db.FindTableInfoByID(u"{none}"));
    return found;
  };
  // Must run before the scope below is opened, since these plain searches are the reference for
  // the second run.
  const std::vector<const void*> searched = answers();
  EXPECT_EQ(searched[0], first);
  // Stays open to the end of the test, so the second run of the same lookups falls within it.
  CZelDatabaseInfo::LookupScope lookups(db);
  EXPECT_EQ(answers(), searched);
}

}  // namespace
