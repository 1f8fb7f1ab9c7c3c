// A whole database info saved, loaded and saved again through the memory serializer: both
// saves are the same text, so the loaded model holds every saved value of the first.
#include <gtest/gtest.h>

#include <memory>

#include "model/database_info.h"
#include "model/memory_serializer.h"
#include "test_filters.h"
#include "test_infos.h"

namespace {

using zel_test::TestClassFactory;
using zel_test::TestDatabaseInfo;
using zel_test::TestFilterInfo;
using zel_test::TestTableInfo;

// Builds a model with three tables and two queries, so that fields, indexes, foreign keys, a
// filter, query sources and a table without children all pass through the serializer. Deselected
// parts are included because saving must keep them.
void Fill(TestDatabaseInfo& db) {
  db.SetName(u"shop");
  db.SetSrcName(u"Shop DB");
  db.SetSchemaName(u"dbo");
  db.SetVersion(u"8.0.36");
  db.SetGarbageSymbols(u"#@\"");
  db.SetGarbageReplace(u"_");
  db.SetCaseState(-3);
  db.SetMaxThreads(200);
  db.SetQuant(17);
  db.SetWithTriggers(1);
  db.SetOverwriteTables(1);

  TestTableInfo* customers = db.AddTable(u"customers");
  customers->SetSrcName(u"Customers");
  customers->AddField(u"id")->SetType(u"INTEGER");
  // The line break in the source name, like the quotation marks in other values, must survive the
  // store unchanged; the test reads this one back directly.
  customers->AddField(u"name", u"Name\nwith line")->SetLength(80);
  customers->AddIndex(u"pk", {u"id"})->SetPrimaryKey(1);

  TestTableInfo* orders = db.AddTable(u"orders");
  orders->SetLowerCase(2);
  orders->AddField(u"id");
  orders->AddField(u"customer")->SetSelected(0);
  orders->AddIndex(u"ix_customer", {u"customer"});
  orders->AddForeignKey(u"fk_customer", u"customers")->SetCorrect(teForeignKeyCycle);
  orders->SetModifyFields(1);
  orders->SetSyncDrop(0);
  // The filter may live on the stack because the table keeps a clone of it. The fields have to be
  // added first, since conditions on fields the table lacks are dropped.
  TestFilterInfo filter;
  // The text is stored without switching the filter to it, so the SQL built after loading still
  // comes from the condition.
  filter.SetSQLQuery(u"id > 10");
  filter.AddCondition(u"customer", u"Smith \"J\"");
  orders->SetFilterInfo(&filter);

  db.AddTable(u"empty")->SetSelected(0);

  db.AddQuery(u"v_orders")->Reads(*orders);
  zel_test::TestQueryInfo* totals = db.AddQuery(u"v_totals");
  totals->SetSrcName(u"Totals View");
  totals->SetSelected(0);
}

TEST(DatabaseRoundTripTest, SaveLoadSaveGivesTheSameText) {
  TestDatabaseInfo db;
  Fill(db);
  CZelMemorySerializer first;
  // The second argument is 1 where the section is written and 0 where it is opened again for
  // reading. The model is read inside the same section it was written to.
  first.OpenSection(u"Database", 1);
  db.Serialize(first);
  first.CloseSection();

  TestDatabaseInfo loaded;
  TestClassFactory factory;
  first.OpenSection(u"Database", 0);
  loaded.UnSerialize(first, factory);
  first.CloseSection();
  // A depth of 0 shows that the load closed each section it opened; a leftover one would shift
  // later reads and writes.
  EXPECT_EQ(first.Depth(), 0u);

  CZelMemorySerializer second;
  second.OpenSection(u"Database", 1);
  loaded.Serialize(second);
  second.CloseSection();
  // A value that was saved but not loaded would come out of `loaded` with its default and make the
  // texts differ.
  EXPECT_EQ(second.Dump(), first.Dump());

  // A few values read back directly.
  ASSERT_EQ(loaded.Queries.size(), 2u);
  EXPECT_EQ(loaded.Queries[1]->GetSrcName(), u"Totals View");
  EXPECT_EQ(loaded.Queries[1]->GetSelected(), 0);
  EXPECT_EQ(loaded.GetSchemaName(), u"dbo");
  EXPECT_EQ(loaded.GetCaseState(), -3);
  EXPECT_EQ(loaded.GetMaxThreads(), 200);
  ASSERT_EQ(loaded.Tables.size(), 3u);
  const CZelTableInfo& orders = *loaded.Tables[1];
  EXPECT_EQ(orders.GetName(), u"orders");
  EXPECT_EQ(orders.GetLowerCase(), 2);
  EXPECT_EQ(orders.GetModifyFields(), 1);
  EXPECT_EQ(orders.GetSyncDrop(), 0);
  ASSERT_EQ(orders.Fields.size(), 2u);
  EXPECT_EQ(orders.Fields[1]->GetSelected(), 0);
  ASSERT_EQ(orders.ForeignKeys.size(), 1u);
  EXPECT_EQ(orders.ForeignKeys[0]->GetCorrect(), teForeignKeyCycle);
  ASSERT_NE(orders.GetFilterInfo(), nullptr);
  // The condition is rendered without quoting or escaping, so the quotation marks are the value's
  // own.
  EXPECT_EQ(orders.GetFilterInfo()->BuildFilterSQL(), u"customer=Smith \"J\"");
  EXPECT_EQ(loaded.Tables[0]->Fields[1]->GetSrcName(), u"Name\nwith line");
  EXPECT_EQ(loaded.Tables[2]->GetSelected(), 0);

  // Columns and referenced tables of keys are not saved.
  EXPECT_TRUE(loaded.Tables[0]->Indexes[0]->Columns.empty());
  EXPECT_EQ(orders.ForeignKeys[0]->GetRefTableName(), u"");
  // Loaded infos are not linked to their owners; a copy of the loaded model is.
  EXPECT_EQ(orders.GetDatabaseInfo(), nullptr);
  // Cloning is what sets the owner pointers, from database to table and from table to field, so
  // code that needs them has to work on the clone.
  std::unique_ptr<TestDatabaseInfo> linked(loaded.Clone(0));
  EXPECT_EQ(linked->Tables[1]->GetDatabaseInfo(), linked.get());
  EXPECT_EQ(linked->Tables[1]->Fields[0]->GetTableInfo(), linked->Tables[1].get());
}

}  // namespace
