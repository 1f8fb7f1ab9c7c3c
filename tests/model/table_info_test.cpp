/*
 * Pins down how a table's options, its children and its database info act on each other, and how
 * tables are copied, saved, configured and filtered. Setting one option can set, clear or block
 * others, and selecting children feeds back into the table and on to the database, so most of
 * these tests compare the whole state as short digit texts instead of single flags. Copies and
 * loads are checked for their links as well as their contents, because a clone links its children
 * to itself while a load leaves them unlinked. The last group follows a filter through setting,
 * configuring, cloning and saving, where the table keeps a clone of its own.
 */
#include "model/table_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/memory_serializer.h"
#include "test_filters.h"
#include "test_infos.h"

namespace {

using zel_test::TestClassFactory;
using zel_test::TestDatabaseInfo;
using zel_test::TestFieldInfo;
using zel_test::TestTableInfo;

// The eleven options and the selection as one text, for whole-state comparisons:
// Sel CS CI CF CD OT MF MI MK SI SU SD.
std::string Options(const CZelTableInfo& t) {
  std::string s;
  // The getters are read, not the stored flags, so an option can show 0 because of other state,
  // such as CopyIndexes on a table without indexes. Each value must be a single digit to keep the
  // places fixed: 111110111111 means that only OverwriteTable, in sixth place, is off.
  for (int v : {t.GetSelected(), t.GetCopyStructure(), t.GetCopyIndexes(), t.GetCopyForeignKeys(),
                t.GetCopyData(), t.GetOverwriteTable(), t.GetModifyFields(), t.GetModifyIndexes(),
                t.GetModifyForeignKeys(), t.GetSyncInsert(), t.GetSyncUpdate(), t.GetSyncDrop()})
    s += static_cast<char>('0' + v);
  return s;
}

// Gives the children's selection as fields, indexes and foreign keys between bars: 11|0|1 stands
// for two selected fields, an index that is not selected and a selected key.
std::string Selection(const CZelTableInfo& t) {
  std::string s;
  for (const auto& f : t.Fields) s += static_cast<char>('0' + f->GetSelected());
  s += '|';
  for (const auto& i : t.Indexes) s += static_cast<char>('0' + i->GetSelected());
  s += '|';
  for (const auto& k : t.ForeignKeys) s += static_cast<char>('0' + k->GetSelected());
  return s;
}

// The table has at least one child of each sort, since without an index or a key the matching
// getters would read 0 whatever was set. The foreign key refers to the table itself, so no second
// table is needed.
class TableOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = db_.AddTable(u"t");
    table_->AddField(u"a");
    table_->AddField(u"b");
    table_->AddIndex(u"ix", {u"a"});
    table_->AddForeignKey(u"fk", u"t");
  }
  TestDatabaseInfo db_;
  TestTableInfo* table_ = nullptr;
};

// CopyIndexes and CopyForeignKeys are on from the start but read 0 while there is nothing to copy.
// Adding an index and a key turns places three and four to 1 without any setter being called.
TEST(TableInfoTest, NewTableCopiesEverythingButOverwritesAndModifiesNothing) {
  TestTableInfo table;
  EXPECT_EQ(Options(table), "110010000111");  // no indexes or keys: their getters read 0
  table.AddIndex(u"ix", {});
  table.AddForeignKey(u"fk", u"x");
  EXPECT_EQ(Options(table), "111110000111");
  EXPECT_EQ(table.GetDatabaseInfo(), nullptr);
  EXPECT_EQ(table.GetDone(), 0);
}

TEST_F(TableOptionsTest, CopyIndexesNeedsTheStructure) {
  // The data is switched off first because it would otherwise keep the table and its fields
  // selected after the structure is cleared.
  table_->SetCopyData(0);
  table_->SetCopyStructure(0);
  EXPECT_EQ(Options(*table_), "000000000000");
  EXPECT_EQ(Selection(*table_), "00|0|0");
  // With the structure off, both calls are refused and nothing changes. Once the structure is
  // back, the indexes, the keys and the selection of all children come back with it, but the data
  // and the Sync flags stay off.
  table_->SetCopyIndexes(1);
  table_->SetCopyForeignKeys(1);
  EXPECT_EQ(Options(*table_), "000000000000");
  table_->SetCopyStructure(1);
  EXPECT_EQ(Options(*table_), "111100000000");
  EXPECT_EQ(Selection(*table_), "11|1|1");
}

// Overwriting replaces the table as a whole, so it excludes changing it in steps: all three Modify
// and all three Sync flags drop to 0. While it is on, SetModifyFields(1) has no effect; once it is
// off, the same call works again.
TEST_F(TableOptionsTest, OverwriteClearsModifyAndSyncAndBlocksModify) {
  table_->SetModifyFields(1);
  table_->SetModifyIndexes(1);
  table_->SetModifyForeignKeys(1);
  EXPECT_EQ(Options(*table_), "111110111111");
  table_->SetOverwriteTable(1);
  EXPECT_EQ(Options(*table_), "111111000000");
  table_->SetModifyFields(1);
  EXPECT_EQ(table_->GetModifyFields(), 0);
  table_->SetOverwriteTable(0);
  table_->SetModifyFields(1);
  EXPECT_EQ(table_->GetModifyFields(), 1);
}

// Each Modify option depends on its Copy option: ModifyIndexes on CopyIndexes, ModifyFields on
// CopyStructure. The setters ignore a refused value without reporting it, so a caller has to read
// the option back to know whether it was taken.
TEST_F(TableOptionsTest, ModifyAndOverwriteAreRefusedWithoutTheirCopyOption) {
  table_->SetCopyIndexes(0);
  table_->SetModifyIndexes(1);
  EXPECT_EQ(table_->GetModifyIndexes(), 0);
  EXPECT_EQ(Selection(*table_), "11|0|1");
  table_->SetCopyStructure(0);
  table_->SetOverwriteTable(1);
  table_->SetModifyFields(1);
  EXPECT_EQ(table_->GetOverwriteTable(), 0);
  EXPECT_EQ(table_->GetModifyFields(), 0);
  EXPECT_EQ(Options(*table_), "100010000111");  // the data is still copied
  EXPECT_EQ(Selection(*table_), "11|0|0");
}

// The fields serve both the structure and the data, so they stay selected until both are off.
// Switching the data back on selects them again but brings back neither the structure nor the
// index and the key.
TEST_F(TableOptionsTest, ClearingStructureAndDataDeselectsTheFields) {
  table_->SetCopyStructure(0);
  EXPECT_EQ(Selection(*table_), "11|0|0");  // the data still needs the fields
  table_->SetCopyData(0);
  EXPECT_EQ(Options(*table_), "000000000000");
  EXPECT_EQ(Selection(*table_), "00|0|0");
  table_->SetCopyData(1);
  EXPECT_EQ(Options(*table_), "100010000000");  // the Sync flags stay cleared
  EXPECT_EQ(Selection(*table_), "11|0|0");
}

// Deselecting the table clears everything, and as it is the only table, the database becomes
// deselected too. Selecting it again restores the five leading places but not the Sync flags, so
// the round trip does not lead back to the starting state.
TEST_F(TableOptionsTest, SetSelectedDrivesStructureAndData) {
  table_->SetSelected(0);
  EXPECT_EQ(Options(*table_), "000000000000");
  EXPECT_EQ(db_.GetSelected(), 0);
  table_->SetSelected(1);
  EXPECT_EQ(Options(*table_), "111110000000");
  EXPECT_EQ(Selection(*table_), "11|1|1");
  EXPECT_EQ(db_.GetSelected(), 1);
}

TEST_F(TableOptionsTest, DatabaseOverwriteCouplesTheOptions) {
  // Switching this on sets OverwriteTable on the table already in the database. From here on
  // structure and data are coupled: clearing the structure also clears the data, which it does not
  // do otherwise.
  db_.SetOverwriteDatabase(1);
  EXPECT_EQ(table_->GetOverwriteTable(), 1);
  table_->SetOverwriteTable(0);
  EXPECT_EQ(table_->GetOverwriteTable(), 1);  // refused while the database overwrites

  table_->SetCopyStructure(0);  // takes the data with it
  EXPECT_EQ(Options(*table_), "000000000000");
  table_->SetCopyData(1);  // brings the structure back, which overwrites again
  EXPECT_EQ(Options(*table_), "111111000000");
  EXPECT_EQ(Selection(*table_), "11|1|1");

  db_.SetOverwriteDatabase(0);
  EXPECT_EQ(table_->GetOverwriteTable(), 1);  // clearing does not touch the tables
  table_->SetOverwriteTable(0);
  EXPECT_EQ(table_->GetOverwriteTable(), 0);
}

// Here the change starts at the children, and the table follows.
TEST_F(TableOptionsTest, ChildrenSelectionRecomputesTheTable) {
  table_->SetModifyFields(1);
  table_->SetModifyIndexes(1);
  // After both fields are deselected, the data and ModifyFields are off, but the structure stays
  // on because the index and the key are still selected.
  table_->Fields[0]->SetSelected(0);
  table_->Fields[1]->SetSelected(0);
  EXPECT_EQ(Options(*table_), "111100010111");  // no field: no data, no field changes
  // With the last children gone the table and its database are deselected, yet the Sync flags keep
  // their values, unlike after clearing the options through the table.
  table_->Indexes[0]->SetSelected(0);
  table_->ForeignKeys[0]->SetSelected(0);
  EXPECT_EQ(Options(*table_), "000000000111");
  EXPECT_EQ(db_.GetSelected(), 0);
  // One selected field is enough to bring back the table, its structure and its data; the index
  // and the key stay out because they are still deselected themselves.
  table_->Fields[1]->SetSelected(1);
  EXPECT_EQ(Options(*table_), "110010000111");
  EXPECT_EQ(db_.GetSelected(), 1);
}

// The setters must cope with a null database info, which counts as one that does not overwrite:
// switching the structure off and on again leaves OverwriteTable at 0.
TEST_F(TableOptionsTest, ATableWithoutDatabaseReadsOverwriteAsZero) {
  table_->SetDatabaseInfo(nullptr);
  table_->SetCopyStructure(0);
  table_->SetCopyStructure(1);
  EXPECT_EQ(table_->GetOverwriteTable(), 0);
  table_->SetSelected(0);
  EXPECT_EQ(Options(*table_), "000000000000");
}

// Verdicts are looked for in the table itself, then its fields, indexes and foreign keys. They are
// set here from the last place to the first, so each new one must win over those set before it.
// With argument 1 a deselected field also counts, as teSourceMissing; with 0 it does not.
TEST_F(TableOptionsTest, CheckCorrectReturnsTheFirstVerdict) {
  EXPECT_EQ(table_->CheckCorrect(1), teCorrect);
  table_->Fields[1]->SetSelected(0);
  EXPECT_EQ(table_->CheckCorrect(0), teCorrect);
  EXPECT_EQ(table_->CheckCorrect(1), teSourceMissing);
  table_->ForeignKeys[0]->SetCorrect(teForeignKeyCycle);
  EXPECT_EQ(table_->CheckCorrect(0), teForeignKeyCycle);
  table_->Indexes[0]->SetCorrect(teNotNullWithoutDefault);  // warnings count too
  EXPECT_EQ(table_->CheckCorrect(0), teNotNullWithoutDefault);
  table_->Fields[1]->SetCorrect(teNameTooLong);
  EXPECT_EQ(table_->CheckCorrect(1), teNameTooLong);  // the field's own verdict first
  table_->SetCorrect(teInvalidSymbols);
  EXPECT_EQ(table_->CheckCorrect(1), teInvalidSymbols);
}

TEST_F(TableOptionsTest, FindersIgnoreCase) {
  // A source name that differs from the name shows that the two finders look at different members:
  // B is found by name and SrcB by source name.
  table_->Fields[1]->SetSrcName(u"SrcB");
  EXPECT_EQ(table_->GetFieldInfoByName(u"B"), table_->Fields[1].get());
  EXPECT_EQ(table_->GetFieldInfoBySrcName(u"srcb"), table_->Fields[1].get());
  EXPECT_EQ(table_->GetFieldInfoByID(zel::ToLower(table_->Fields[0]->GetID())),
            table_->Fields[0].get());
  EXPECT_EQ(table_->GetFieldInfoByName(u"c"), nullptr);
  EXPECT_EQ(table_->FindIndexInfoBySrcName(u"IX"), table_->Indexes[0].get());
  EXPECT_EQ(table_->FindForeignKeyInfoBySrcName(u"FK"), table_->ForeignKeys[0].get());
}

// Clone(0) takes all children, Clone(1) only the selected ones, which leaves just field b. The
// copy shares the ID but belongs to no database yet, and its children must point to the copy,
// because the original may be deleted first.
TEST_F(TableOptionsTest, ACopyClonesTheChildrenAndLinksThem) {
  table_->Fields[0]->SetSelected(0);
  table_->SetOverwriteTable(1);
  std::unique_ptr<TestTableInfo> all(table_->Clone(0));
  std::unique_ptr<TestTableInfo> selected(table_->Clone(1));
  EXPECT_EQ(all->GetID(), table_->GetID());
  EXPECT_EQ(all->GetDatabaseInfo(), nullptr);
  EXPECT_EQ(Options(*all), Options(*table_));
  ASSERT_EQ(all->Fields.size(), 2u);
  EXPECT_EQ(all->Fields[0]->GetTableInfo(), all.get());
  EXPECT_EQ(all->Indexes[0]->GetTableInfo(), all.get());
  EXPECT_EQ(all->ForeignKeys[0]->GetTableInfo(), all.get());
  ASSERT_EQ(selected->Fields.size(), 1u);
  EXPECT_EQ(selected->Fields[0]->GetName(), u"b");
  // Comparison never reports equality, not even for an object and itself, so == cannot be used to
  // check a copy; the option texts above do that instead.
  EXPECT_TRUE(*all != *table_);
  EXPECT_FALSE(*all == *all);
}

TEST_F(TableOptionsTest, SerializeWritesOptionsAndChildrenAndRemovesAStaleFilter) {
  CZelMemorySerializer store;
  // Puts a filter section in the store as if an earlier save had left it. The table has no filter,
  // so saving must remove the section, or the next load would find a filter that the table does
  // not have.
  store.OpenSection(u"Filter", 1);
  store.WriteInt(u"DBType", 7);
  store.CloseSection();
  table_->SetOverwriteTable(1);
  table_->Serialize(store);
  EXPECT_EQ(store.SectionExists(u"Filter"), 0);
  EXPECT_EQ(store.GetSectionNames(),
            (std::vector<ZelString>{u"Options", u"Common", u"Fields", u"Indexes", u"ForeignKeys"}));
  store.OpenSection(u"Fields", 0);
  // Child sections are numbered from 1 in list order, so the order of the fields survives a save.
  EXPECT_EQ(store.GetSectionNames(), (std::vector<ZelString>{u"Field1", u"Field2"}));
  store.CloseSection();
  store.OpenSection(u"Options", 0);
  EXPECT_EQ(store.ReadInt(u"OverwriteTable", -1), 1);
  // SyncDrop is on in a new table; the 0 comes from SetOverwriteTable(1), which cleared it before
  // the save.
  EXPECT_EQ(store.ReadInt(u"SyncDrop", -1), 0);
  store.CloseSection();

  TestTableInfo loaded;
  TestClassFactory factory;
  loaded.AddField(u"old");  // deleted by the load
  loaded.UnSerialize(store, factory);
  ASSERT_EQ(loaded.Fields.size(), 2u);
  EXPECT_EQ(loaded.Fields[1]->GetName(), u"b");
  EXPECT_EQ(loaded.Fields[1]->GetTableInfo(), nullptr);  // loaded children are not linked
  EXPECT_EQ(Options(loaded), Options(*table_));
  CZelMemorySerializer again;
  loaded.Serialize(again);
  EXPECT_EQ(again.Dump(), store.Dump());
}

// The store holds nothing but CopyData 0. The other options fall back to their defaults instead of
// keeping the table's values: OverwriteTable goes from 1 to 0 and the Sync flags read 1. The
// foreign key held before is removed although the store has no section for keys.
TEST(TableInfoTest, LoadReadsDefaultsAndSkipsMissingForeignKeys) {
  CZelMemorySerializer store;
  store.OpenSection(u"Options", 1);
  store.WriteInt(u"CopyData", 0);
  store.CloseSection();
  TestTableInfo table;
  table.SetOverwriteTable(1);
  table.AddForeignKey(u"fk", u"x");
  TestClassFactory factory;
  table.UnSerialize(store, factory);
  EXPECT_TRUE(table.ForeignKeys.empty());
  EXPECT_EQ(Options(table), "110000000111");
}

TEST(TableInfoTest, ConfigureTakesOverAnEarlierTable) {
  TestDatabaseInfo db;
  // With 0, fields and indexes that the earlier table does not have are deselected when its
  // configuration is taken over; with 1, set further down, the new field is selected.
  db.SetAutoStructureUpdate(0);
  TestTableInfo* table = db.AddTable(u"t");
  table->AddField(u"kept");
  table->AddField(u"new");
  table->AddIndex(u"ix_new", {});
  table->AddForeignKey(u"fk", u"t");

  TestTableInfo earlier(u"renamed");
  earlier.SetSrcName(u"t");
  // The first name is the target's and the second the source's. Configure finds the partner by
  // source name, so the field kept takes over the name Kept_Target and the length 99. The foreign
  // key is matched as FK against fk, without regard to case.
  TestFieldInfo* kept = earlier.AddField(u"Kept_Target", u"kept");
  kept->SetLength(99);
  earlier.AddForeignKey(u"fk_target", u"t")->SetSrcName(u"FK");
  // These two differ from a new table's defaults, so they show in the final options: ModifyFields
  // in place seven as 1 and SyncDrop in the last place as 0.
  earlier.SetModifyFields(1);
  earlier.SetSyncDrop(0);
  const ZelString id = table->GetID();
  table->Configure(earlier, zel_test::kTestKind);

  EXPECT_EQ(table->GetID(), id);
  EXPECT_EQ(table->GetName(), u"renamed");
  EXPECT_EQ(table->GetSrcName(), u"t");
  EXPECT_EQ(table->Fields[0]->GetName(), u"Kept_Target");
  EXPECT_EQ(table->Fields[0]->GetLength(), 99);
  EXPECT_EQ(table->Fields[1]->GetSelected(), 0);  // AutoStructureUpdate 0
  EXPECT_EQ(table->Indexes[0]->GetSelected(), 0);
  EXPECT_EQ(table->ForeignKeys[0]->GetName(), u"fk_target");
  // The options are the earlier table's readers: it had no indexes, so CopyIndexes is 0.
  EXPECT_EQ(Options(*table), "110110100110");

  db.SetAutoStructureUpdate(1);
  table->Configure(earlier, zel_test::kTestKind);
  EXPECT_EQ(table->Fields[1]->GetSelected(), 1);

  // Without a database info a field the earlier table lacks is deselected.
  table->SetDatabaseInfo(nullptr);
  table->Configure(earlier, zel_test::kTestKind);
  EXPECT_EQ(table->Fields[1]->GetSelected(), 0);
}

// All three lists have to be emptied together, as an index names fields of the table and would
// otherwise refer to ones that are gone.
TEST(TableInfoTest, RemoveAllDeletesEveryChild) {
  TestTableInfo table(u"t");
  table.AddField(u"a");
  table.AddIndex(u"ix", {u"a"});
  table.AddForeignKey(u"fk", u"t");
  table.RemoveAll();
  EXPECT_TRUE(table.Fields.empty());
  EXPECT_TRUE(table.Indexes.empty());
  EXPECT_TRUE(table.ForeignKeys.empty());
  EXPECT_EQ(table.GetFilterInfo(), nullptr);
}

}  // namespace

namespace {

using zel_test::TestFilterInfo;

// A condition is matched with the source name of a field, without regard to case: a finds the
// field whose source name is A although its target name is target_a. Conditions that match no
// field are dropped from the table's clone, while the caller's filter keeps both of its own.
TEST(TableFilterTest, SetFilterInfoKeepsOnlyConditionsOnOwnFields) {
  TestTableInfo table(u"t");
  table.AddField(u"target_a", u"A");
  TestFilterInfo filter;
  filter.AddCondition(u"a", u"1");
  filter.AddCondition(u"missing", u"2");
  table.SetFilterInfo(&filter);
  ASSERT_NE(table.GetFilterInfo(), nullptr);
  EXPECT_NE(table.GetFilterInfo(), &filter);  // a clone; the caller keeps its own
  ASSERT_EQ(table.GetFilterInfo()->Conditions.size(), 1u);
  EXPECT_EQ(table.GetFilterInfo()->Conditions[0]->GetFieldID(), u"a");
  EXPECT_EQ(filter.Conditions.size(), 2u);

  // A filter left with no condition and no SQL text would select nothing in particular, so the
  // table ends up with none, and the one set before is gone too. With an SQL text the filter is
  // kept even though its list of conditions is empty.
  TestFilterInfo only_missing;
  only_missing.AddCondition(u"missing", u"2");
  table.SetFilterInfo(&only_missing);
  EXPECT_EQ(table.GetFilterInfo(), nullptr);
  only_missing.SetSQLQuery(u"x = 1");
  table.SetFilterInfo(&only_missing);
  ASSERT_NE(table.GetFilterInfo(), nullptr);
  EXPECT_TRUE(table.GetFilterInfo()->Conditions.empty());
  EXPECT_EQ(table.GetFilterInfo()->GetSQLQuery(), u"x = 1");
  table.SetFilterInfo(nullptr);
  EXPECT_EQ(table.GetFilterInfo(), nullptr);
}

// The argument is the very filter the table holds. It must be cloned before the old one is
// released; in the other order the clone would be made from freed memory.
TEST(TableFilterTest, SetFilterInfoWithTheTablesOwnFilterKeepsIt) {
  TestTableInfo table(u"t");
  table.AddField(u"a");
  TestFilterInfo filter;
  filter.AddCondition(u"a", u"1");
  table.SetFilterInfo(&filter);
  table.SetFilterInfo(table.GetFilterInfo());
  ASSERT_NE(table.GetFilterInfo(), nullptr);
  ASSERT_EQ(table.GetFilterInfo()->Conditions.size(), 1u);
  EXPECT_EQ(table.GetFilterInfo()->Conditions[0]->GetValue().GetWString(), u"1");
}

// The filter is taken over only if its kind equals the one passed in. The second call, with a kind
// that does not match, also removes the filter that the first call had set, so nothing is left
// from an earlier configuration.
TEST(TableFilterTest, ConfigureTakesAFilterOfTheGivenKindOnly) {
  TestTableInfo earlier(u"t");
  earlier.AddField(u"a");
  TestFilterInfo filter;
  filter.AddCondition(u"a", u"1");
  earlier.SetFilterInfo(&filter);
  TestTableInfo table(u"t");
  table.AddField(u"a");
  table.Configure(earlier, zel_test::kTestFilterKind);
  ASSERT_NE(table.GetFilterInfo(), nullptr);
  table.Configure(earlier, 99);
  EXPECT_EQ(table.GetFilterInfo(), nullptr);
}

// The filter is checked again against the fields of the copy. Clone(1) leaves out the deselected
// field b, so the condition on b goes with it; keeping it would make the filter name a field that
// the copy does not have.
TEST(TableFilterTest, ACopyTakesTheFilterOverItsOwnFields) {
  TestTableInfo table(u"t");
  table.AddField(u"a");
  table.AddField(u"b")->SetSelected(0);
  TestFilterInfo filter;
  filter.AddCondition(u"a", u"1");
  filter.AddCondition(u"b", u"2");
  table.SetFilterInfo(&filter);
  std::unique_ptr<TestTableInfo> all(table.Clone(0));
  std::unique_ptr<TestTableInfo> selected(table.Clone(1));
  EXPECT_EQ(all->GetFilterInfo()->Conditions.size(), 2u);
  EXPECT_EQ(selected->GetFilterInfo()->Conditions.size(), 1u);
}

TEST(TableFilterTest, TheFilterIsSavedWithItsKindAndLoadedThroughTheFactory) {
  TestTableInfo table(u"t");
  table.AddField(u"a");
  TestFilterInfo filter;
  filter.AddCondition(u"a", u"1");
  table.SetFilterInfo(&filter);
  CZelMemorySerializer store;
  table.Serialize(store);
  store.OpenSection(u"Filter", 0);
  // The kind is stored next to the filter, so a load can tell which sort of filter to have the
  // factory create.
  EXPECT_EQ(store.ReadInt(u"DBType", -1), zel_test::kTestFilterKind);
  store.CloseSection();

  TestTableInfo loaded;
  TestClassFactory factory;
  loaded.UnSerialize(store, factory);
  ASSERT_NE(loaded.GetFilterInfo(), nullptr);
  // The SQL text is built from the loaded condition, so it shows in one comparison that both the
  // field and the value came back.
  EXPECT_EQ(loaded.GetFilterInfo()->BuildFilterSQL(), u"a=1");
}

}  // namespace
