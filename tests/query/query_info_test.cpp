/*
 * Checks the parts of CZelQueryInfo that need no name resolution: default state, stored SQL text,
 * limit, cloning, lookup of sources, refresh of their identities, and saving and loading. Most
 * tests build a small query by hand, call one method and read the result back. The clone and save
 * tests share FullQuery, which puts something in each container so that a lost or shared part
 * shows up. A query only borrows its database pointer, so the tests declare the database before
 * the queries that point to it.
 */
#include "query/query_info.h"

#include <gtest/gtest.h>

#include "model/memory_serializer.h"
#include "query_test_util.h"

namespace {

using zel::test::AddQuery;
using zel::test::AddTable;
using zel::test::Column;
using zel::test::Item;
using zel::test::Reads;
using zel::test::ReadsColumn;
using zel::test::TestDatabaseInfo;

TEST(QueryInfoTest, NewQueryIsEmpty) {
  CZelQueryInfo query;
  // No database info is attached, and the type still reads as 0 instead of failing.
  EXPECT_EQ(query.GetDBType(), 0);
  EXPECT_EQ(query.GetDatabaseInfo(), nullptr);
  EXPECT_EQ(query.HasLimit(), 0);
  EXPECT_EQ(query.GetSelectMode(), kSelectModeNone);
  EXPECT_EQ(query.GetTag(), 0);
  EXPECT_EQ(query.WhereItem, nullptr);
  EXPECT_TRUE(query.SelectItems.empty());
  // Both lookups must bear a query without sources and without a database: the answer is null.
  EXPECT_EQ(query.GetFieldInfoByID(u"x"), nullptr);
  EXPECT_EQ(query.GetFieldInfoByName(u"x"), nullptr);
  EXPECT_EQ(query.BuildQuerySQL(), u"");
  EXPECT_EQ(query.GetReservedText(), u"");
}

TEST(QueryInfoTest, SetSqlJoinsLinesAndDropsTrailingWhiteSpace) {
  CZelQueryInfo query;
  // The pair between "a" and "FROM" becomes one blank, while the tail of blank, tab, pair and two
  // blanks goes altogether.
  query.SetSQL(u"SELECT a\r\nFROM t \t\r\n  ");
  EXPECT_EQ(query.GetSQL(), u"SELECT a FROM t");
  // A lone line feed is not a line pair.
  query.SetSQL(u"  SELECT\nb");
  // Only the end is trimmed. The two leading blanks stay.
  EXPECT_EQ(query.GetSQL(), u"  SELECT\nb");
}

// The pair belongs to the value inside a literal or a quoted name: a blank there would change
// the rows of the view. A "--" comment keeps the pair that ends it.
TEST(QueryInfoTest, SetSqlKeepsLineBreaksOfLiteralsAndQuotedNames) {
  struct Case {
    const char16_t* sql;
    const char16_t* stored;
  };
  // A doubled quote does not end a literal or a quoted name, so the pair after 'it''s or "x""
  // still counts as inside. Joining the lines after "-- all" would pull "FROM t" into the comment,
  // whereas a block comment ends at its own mark and can be joined. A literal left open still
  // loses the pair at the very end of the text.
  const Case cases[] = {
      {u"SELECT 'a\r\nb'\r\nFROM t", u"SELECT 'a\r\nb' FROM t"},
      {u"SELECT 'it''s\r\n' AS x\r\n", u"SELECT 'it''s\r\n' AS x"},
      {u"SELECT \"a\r\nb\", `c\r\nd`, [e\r\nf]\r\nFROM t",
       u"SELECT \"a\r\nb\", `c\r\nd`, [e\r\nf] FROM t"},
      {u"SELECT \"x\"\"\r\n\" FROM t", u"SELECT \"x\"\"\r\n\" FROM t"},
      {u"SELECT a -- all\r\nFROM t", u"SELECT a -- all\r\nFROM t"},
      {u"SELECT a /* x\r\ny */ FROM t", u"SELECT a /* x y */ FROM t"},
      {u"SELECT 'open\r\n", u"SELECT 'open"},
  };
  for (const Case& c : cases) {
    CZelQueryInfo query;
    query.SetSQL(c.sql);
    // The statement is added to the message because all cases share this one line, and a failure
    // would not tell which of them broke.
    EXPECT_EQ(zel::ToUtf8(query.GetSQL()), zel::ToUtf8(c.stored)) << zel::ToUtf8(c.sql);
  }
}

TEST(QueryInfoTest, SetLimitSetsTheFlagAndBothNumbers) {
  CZelQueryInfo query;
  query.SetLimit(10, 20);
  EXPECT_EQ(query.HasLimit(), 1);
  // Both start at 0, which differs from 10 and 20, so a GetLimit that wrote nothing would fail.
  int32_t offset = 0;
  int32_t count = 0;
  query.GetLimit(offset, count);
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(count, 20);
}

TEST(QueryInfoTest, QueriesCompareEqual) {
  CZelQueryInfo a;
  CZelQueryInfo b;
  // Both operators are called, since a class can define them apart and they must not contradict
  // each other.
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
}

// A query holding something in every list, map and link.
std::unique_ptr<CZelQueryInfo> FullQuery(CZelDatabaseInfo* database) {
  auto query = std::make_unique<CZelQueryInfo>();
  query->SetName(u"v");
  query->SetSrcName(u"V");
  query->SetDatabaseInfo(database);
  query->SetSQL(u"SELECT a FROM t");
  // The numbers from here to the tag run from 5 to 11 without a repeat, so a copy that swaps two
  // members gives a wrong value.
  query->SetLimit(5, 6);
  query->SetSelectMode(kSelectModeDistinct);
  query->SetShortNumber(7);
  query->SetNumberA(8);
  query->SetNumberB(9);
  query->SetNumberC(10);
  query->SetTag(11);
  query->SetVerified(1);
  query->SourceIDs.Set(u"t", u"{ID}");
  // The column is stored under the key "t.a", which the copy test uses to find it.
  ReadsColumn(*query, u"t", u"a");
  auto named = std::make_unique<CZelQueryInfo>();
  named->SetSrcName(u"Named");
  query->NamedQueries.Set(u"named", std::move(named));
  auto sub = std::make_unique<CZelQueryInfo>();
  sub->SetName(u"sub");
  query->SubQueries.push_back(std::move(sub));
  query->SelectItems.push_back(Column(u"t", u"a"));
  query->FromItems.push_back(Column(u"t", u""));
  query->OrderByItems.push_back(Item(kSelectItemExpression, u"1"));
  query->GroupByItems.push_back(Item(kSelectItemExpression, u"2"));
  auto sub_item = std::make_unique<SelectItemSubQuery>();
  // The item owns a query of its own, so a clone has to copy one level deeper than the item.
  sub_item->SetQuery(std::make_unique<CZelQueryInfo>());
  query->SubQueryItems.push_back(std::move(sub_item));
  query->AuxItems.push_back(Item(kSelectItemExpression, u"3"));
  // The WHERE root is a field item here, not a plain one, so that the copy test can see what
  // becomes of its class.
  auto where = Column(u"w", u"x");
  where->SetText(u"where");
  where->Children.push_back(Item(kSelectItemExpression, u"a = 1"));
  query->WhereItem = std::move(where);
  auto united = std::make_unique<CZelQueryUnionInfo>();
  united->Query = std::make_unique<CZelQueryInfo>();
  united->Query->SetName(u"united");
  united->Number = 12;
  // A union's text is left out of a copy. It is filled here because an empty text could not show
  // that.
  united->Text = u"not copied";
  query->Unions.push_back(std::move(united));
  return query;
}

TEST(QueryInfoTest, CopyOwnsNewPartsAndLeavesTheOriginalIntact) {
  TestDatabaseInfo database;
  auto original = FullQuery(&database);
  // Clone returns a bare pointer that belongs to the caller, so it goes straight into a
  // unique_ptr.
  std::unique_ptr<CZelQueryInfo> copy(original->Clone(1));

  // The identity is copied as well, so an ID does not tell a clone from its original.
  EXPECT_EQ(copy->GetID(), original->GetID());
  EXPECT_EQ(copy->GetName(), u"v");
  EXPECT_EQ(copy->GetVerified(), 1);
  // The database is shared: the clone points to the same object.
  EXPECT_EQ(copy->GetDatabaseInfo(), &database);
  EXPECT_EQ(copy->GetSQL(), u"SELECT a FROM t");
  EXPECT_EQ(copy->HasLimit(), 1);
  int32_t offset = 0;
  int32_t count = 0;
  copy->GetLimit(offset, count);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(copy->GetSelectMode(), kSelectModeDistinct);
  EXPECT_EQ(copy->GetShortNumber(), 7);
  EXPECT_EQ(copy->GetNumberA(), 8);
  EXPECT_EQ(copy->GetNumberB(), 9);
  // The source holds 10 and 11 here. These two members are not carried over, unlike the numbers A
  // and B just above.
  EXPECT_EQ(copy->GetNumberC(), 0);
  EXPECT_EQ(copy->GetTag(), 0);

  ASSERT_NE(copy->SourceIDs.Find(u"t"), nullptr);
  EXPECT_EQ(*copy->SourceIDs.Find(u"t"), u"{ID}");
  const auto* column = copy->ColumnRefs.Find(u"t.a");
  ASSERT_NE(column, nullptr);
  // Different addresses with equal contents mean a deep copy. The same pair of checks is repeated
  // for each kind of part below.
  EXPECT_NE(column->get(), original->ColumnRefs.Find(u"t.a")->get());
  EXPECT_EQ((*column)->GetFieldName(), u"a");
  const auto* named = copy->NamedQueries.Find(u"named");
  ASSERT_NE(named, nullptr);
  EXPECT_NE(named->get(), original->NamedQueries.Find(u"named")->get());
  EXPECT_EQ((*named)->GetSrcName(), u"Named");
  ASSERT_EQ(copy->SubQueries.size(), 1u);
  EXPECT_NE(copy->SubQueries[0].get(), original->SubQueries[0].get());
  EXPECT_EQ(copy->SubQueries[0]->GetName(), u"sub");

  // The pairs hold pointers to the lists, since vectors of unique_ptr cannot be copied into an
  // initializer list.
  for (auto lists : {std::pair{&copy->SelectItems, &original->SelectItems},
                     std::pair{&copy->FromItems, &original->FromItems},
                     std::pair{&copy->OrderByItems, &original->OrderByItems},
                     std::pair{&copy->GroupByItems, &original->GroupByItems},
                     std::pair{&copy->SubQueryItems, &original->SubQueryItems},
                     std::pair{&copy->AuxItems, &original->AuxItems}}) {
    // The size must be asserted first, because index 0 of an empty vector is undefined.
    ASSERT_EQ(lists.first->size(), 1u);
    EXPECT_NE((*lists.first)[0].get(), (*lists.second)[0].get());
    EXPECT_EQ((*lists.first)[0]->GetText(), (*lists.second)[0]->GetText());
  }
  // Items in the lists keep their derived class when cloned.
  EXPECT_NE(dynamic_cast<SelectItemField*>(copy->SelectItems[0].get()), nullptr);
  auto* sub_item = dynamic_cast<SelectItemSubQuery*>(copy->SubQueryItems[0].get());
  ASSERT_NE(sub_item, nullptr);
  EXPECT_NE(sub_item->GetQuery(), nullptr);
  EXPECT_NE(sub_item->GetQuery(),
            static_cast<SelectItemSubQuery*>(original->SubQueryItems[0].get())->GetQuery());

  // The WHERE root becomes a plain item with its base part and cloned children.
  ASSERT_NE(copy->WhereItem, nullptr);
  EXPECT_EQ(dynamic_cast<SelectItemField*>(copy->WhereItem.get()), nullptr);
  // The kind still says field although the object no longer is a SelectItemField. For a cloned
  // WHERE root the kind alone does not justify a downcast.
  EXPECT_EQ(copy->WhereItem->GetKind(), kSelectItemField);
  EXPECT_EQ(copy->WhereItem->GetText(), u"where");
  ASSERT_EQ(copy->WhereItem->Children.size(), 1u);
  EXPECT_NE(copy->WhereItem->Children[0].get(), original->WhereItem->Children[0].get());

  ASSERT_EQ(copy->Unions.size(), 1u);
  EXPECT_NE(copy->Unions[0]->Query.get(), original->Unions[0]->Query.get());
  EXPECT_EQ(copy->Unions[0]->Query->GetName(), u"united");
  EXPECT_EQ(copy->Unions[0]->Number, 12);
  EXPECT_EQ(copy->Unions[0]->Text, u"");

  // The clone is destroyed before the original is read again. A part owned by both would already
  // be freed at this point.
  copy.reset();
  EXPECT_EQ(original->SubQueries[0]->GetName(), u"sub");
  EXPECT_EQ(original->Unions[0]->Query->GetName(), u"united");
  EXPECT_EQ(original->WhereItem->Children[0]->GetText(), u"a = 1");
  // The text is empty because the names of this column were never resolved.
  EXPECT_EQ(original->SelectItems[0]->GetText(), u"");
}

TEST(QueryInfoTest, FindsSourcesTablesFirstThroughTheDatabase) {
  TestDatabaseInfo database;
  auto* table = AddTable(database, u"Orders", u"orders");
  auto* view = AddQuery(database, u"OrderView", u"order_view");
  // This query's source name equals the table's apart from case, so a search by name has two
  // candidates.
  auto* same_name = AddQuery(database, u"orders", u"other");
  CZelQueryInfo query;
  EXPECT_EQ(query.FindSourceBySrcName(u"Orders"), nullptr);  // no database info
  query.SetDatabaseInfo(&database);
  // Case is ignored and tables come before queries, so the table wins over the query "orders".
  EXPECT_EQ(query.FindSourceBySrcName(u"ORDERS"), table);
  EXPECT_EQ(query.FindSourceBySrcName(u"orderview"), view);
  EXPECT_EQ(query.FindSourceBySrcName(u"nothing"), nullptr);
  EXPECT_EQ(query.FindSourceByID(table->GetID()), table);
  // The hidden query can still be reached by its identity.
  EXPECT_EQ(query.FindSourceByID(same_name->GetID()), same_name);
  EXPECT_EQ(query.FindSourceByID(u"{nothing}"), nullptr);
}

TEST(QueryInfoTest, UpdateSourceIdsTakesTheIdentitiesOfTheNamedSources) {
  TestDatabaseInfo database;
  auto* table = AddTable(database, u"Orders", u"orders");
  auto* view = AddQuery(database, u"OrderView", u"order_view");
  CZelQueryInfo query;
  query.SetDatabaseInfo(&database);
  // The three entries cover a stale identity under a key in other case, a name the database does
  // not know, and an empty identity. Only the unknown one keeps its old value.
  query.SourceIDs.Set(u"orders", u"{old}");
  query.SourceIDs.Set(u"Missing", u"{kept}");
  query.SourceIDs.Set(u"OrderView", u"");
  auto sub = std::make_unique<CZelQueryInfo>();
  // The sub-query looks up its sources through its own database pointer, which nothing else sets
  // in this test.
  sub->SetDatabaseInfo(&database);
  sub->SourceIDs.Set(u"Orders", u"");
  query.SubQueries.push_back(std::move(sub));

  query.UpdateSourceIDs();
  EXPECT_EQ(*query.SourceIDs.Find(u"orders"), table->GetID());
  EXPECT_EQ(*query.SourceIDs.Find(u"Missing"), u"{kept}");
  EXPECT_EQ(*query.SourceIDs.Find(u"OrderView"), view->GetID());
  EXPECT_EQ(*query.SubQueries[0]->SourceIDs.Find(u"Orders"), table->GetID());
}

TEST(QueryInfoTest, PropagateDatabaseInfoReachesSubQueriesAndUnionsThroughChildren) {
  TestDatabaseInfo database;
  CZelQueryInfo query;
  query.SetDatabaseInfo(&database);

  auto sub_item = std::make_unique<SelectItemSubQuery>();
  sub_item->SetQuery(std::make_unique<CZelQueryInfo>());
  // The pointer is taken before the item moves into the tree. Moving a unique_ptr leaves the
  // object at its address, so it stays valid.
  CZelQueryInfo* sub = sub_item->GetQuery();
  auto wrapper = Item(kSelectItemExpression, u"f");
  wrapper->Children.push_back(std::move(sub_item));
  query.SelectItems.push_back(std::move(wrapper));

  // A union in the WHERE condition, holding a sub-query of its own.
  auto union_item = std::make_unique<SelectItemUnion>();
  union_item->SetQuery(std::make_unique<CZelQueryInfo>());
  CZelQueryInfo* united = union_item->GetQuery();
  auto inner_item = std::make_unique<SelectItemSubQuery>();
  inner_item->SetQuery(std::make_unique<CZelQueryInfo>());
  CZelQueryInfo* inner = inner_item->GetQuery();
  // To reach this query the walk must pass the WHERE root, its child, the union's query and that
  // query's FROM list.
  united->FromItems.push_back(std::move(inner_item));
  query.WhereItem = std::make_unique<SelectItem>();
  query.WhereItem->Children.push_back(std::move(union_item));

  query.PropagateDatabaseInfo();
  EXPECT_EQ(sub->GetDatabaseInfo(), &database);
  EXPECT_EQ(united->GetDatabaseInfo(), &database);
  EXPECT_EQ(inner->GetDatabaseInfo(), &database);
}

TEST(QueryInfoTest, SetDatabasePropertyWritesTheNumberInDecimal) {
  TestDatabaseInfo database;
  CZelQueryInfo query;
  query.SetDatabaseProperty(u"Ignored", 1);  // no database info: nothing happens
  query.SetDatabaseInfo(&database);
  query.SetDatabaseProperty(u"Count", 42);
  // The second call replaces the value under the same key, so one property with "-7" is left.
  query.SetDatabaseProperty(u"Count", -7);
  ASSERT_NE(database.Properties.Find(u"Count"), nullptr);
  EXPECT_EQ(*database.Properties.Find(u"Count"), u"-7");
  EXPECT_EQ(database.Properties.size(), 1u);
}

TEST(QueryInfoTest, SerializeQueryWritesTheObjectInfoKeysOnly) {
  auto query = FullQuery(nullptr);
  CZelMemorySerializer saved;
  query->SerializeQuery(saved, 0);
  CZelMemorySerializer object_part;
  // The qualified call runs the base class version even if the method is virtual. Equal dumps then
  // prove that none of the lists, maps or links of FullQuery were written.
  query->CZelObjectInfo::Serialize(object_part);
  EXPECT_EQ(saved.Dump(), object_part.Dump());

  zel::test::NullClassFactory factory;
  CZelQueryInfo loaded;
  loaded.UnSerialize(saved, factory);
  CZelMemorySerializer again;
  loaded.SerializeQuery(again, 0);
  // Saving the loaded query again gives the same dump, so loading lost none of the written keys.
  EXPECT_EQ(again.Dump(), saved.Dump());
  EXPECT_EQ(loaded.GetName(), u"v");
  EXPECT_EQ(loaded.GetSrcName(), u"V");
}

TEST(QueryInfoTest, ConfigureTakesOverTheEarlierChoices) {
  CZelQueryInfo earlier;
  earlier.SetName(u"renamed");
  earlier.SetSelected(0);
  // Configure takes over the name and the selection but not the source name, which has to keep
  // pointing at the source.
  earlier.SetSrcName(u"kept apart");
  CZelQueryInfo query;
  query.SetSrcName(u"V");
  query.Configure(earlier);
  EXPECT_EQ(query.GetName(), u"renamed");
  EXPECT_EQ(query.GetSelected(), 0);
  EXPECT_EQ(query.GetSrcName(), u"V");
}

}  // namespace
