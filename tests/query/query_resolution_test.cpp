/*
 * Checks how CZelQueryInfo resolves names, finds fields and judges itself against a small
 * database. A test states which sources and columns a query reads, adds items to its lists, then
 * calls ResolveNames, FindField or GetCorrect. Resolution writes target names into the items and
 * an error into the query's stored state, while the check works its verdict out from the sources.
 * Both may visit the views a query reads and leave a verified mark there, which in turn changes
 * how later lookups go. The last fixture makes queries read each other, to show that these walks
 * end.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "query/query_info.h"
#include "query_test_util.h"

namespace {

using zel::test::AddQuery;
using zel::test::AddTable;
using zel::test::Column;
using zel::test::Item;
using zel::test::Reads;
using zel::test::ReadsColumn;
using zel::test::TestDatabaseInfo;
using zel::test::TestTableInfo;

// A table whose check gives a fixed verdict.
class VerdictTable : public TestTableInfo {
 public:
  VerdictTable(const ZelString& name, ZelTypeErrors verdict)
      : TestTableInfo(name), verdict_(verdict) {}
  // The argument plays no part, so a test decides alone which verdict its source hands to the
  // query's check.
  ZelTypeErrors CheckCorrect(int) const override { return verdict_; }

 private:
  ZelTypeErrors verdict_;
};

// Database "shop" with tables Orders (OrderID, Total) and Customers (CustID) under target
// names in lower case, and the query Report under test.
class QueryResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The schema ends up in GetSchema of a resolved item and is not part of its text.
    database_.SetSchemaName(u"shop");
    orders_ = AddTable(database_, u"Orders", u"orders");
    // AddField takes the target name first and the source name second, the reverse of AddTable.
    order_id_ = orders_->AddField(u"order_id", u"OrderID");
    total_ = orders_->AddField(u"total", u"Total");
    customers_ = AddTable(database_, u"Customers", u"customers");
    customers_->AddField(u"cust_id", u"CustID");
    query_ = AddQuery(database_, u"Report", u"report");
  }

  // Appends the item to the list and returns it as its class.
  template <typename T>
  T* Add(std::vector<std::unique_ptr<SelectItem>>& list, std::unique_ptr<T> item) {
    // The pointer must be read before the move, which empties the unique_ptr. It stays valid when
    // the vector grows, since only the owners move, but not once the item is removed from the
    // list.
    T* raw = item.get();
    list.push_back(std::move(item));
    return raw;
  }

  // The view OrderView: reads Orders and selects OrderID under `alias`.
  CZelQueryInfo* AddOrderView(const ZelString& alias) {
    CZelQueryInfo* view = AddQuery(database_, u"OrderView", u"order_view");
    Reads(*view, *orders_);
    // The column is entered twice: as one the view reads, for field lookup, and below as a select
    // item, for name resolution. The two ways can give different names for the same column.
    ReadsColumn(*view, u"Orders", u"OrderID");
    Add(view->SelectItems, Column(u"Orders", u"OrderID", alias));
    return view;
  }

  TestDatabaseInfo database_;
  // These pointers are borrowed from database_, which owns the objects. The framework builds a new
  // fixture for each test, so marks and selections set by one test do not reach the next.
  TestTableInfo* orders_ = nullptr;
  TestTableInfo* customers_ = nullptr;
  CZelFieldInfo* order_id_ = nullptr;
  CZelFieldInfo* total_ = nullptr;
  CZelQueryInfo* query_ = nullptr;
};

TEST_F(QueryResolutionTest, TableAndColumnTakeTheTargetNamesAndTheSchema) {
  Reads(*query_, *orders_);
  auto* select = Add(query_->SelectItems, Column(u"Orders", u"OrderID"));
  auto* from = Add(query_->FromItems, Column(u"orders", u""));
  // Only Total gets the mark, so the two columns below must come out with different resolved
  // values.
  total_->SetResolvedMark(1);
  // Both names are written in a case other than the source names, and the lookup must still find
  // them.
  auto* order_by = Add(query_->OrderByItems, Column(u"ORDERS", u"total"));
  query_->ResolveNames();

  EXPECT_EQ(select->GetText(), u"`orders`.`order_id`");
  EXPECT_EQ(select->GetSchema(), u"shop");
  EXPECT_EQ(select->GetResolved(), 0);
  EXPECT_EQ(from->GetText(), u"`orders`");
  EXPECT_EQ(from->GetSchema(), u"shop");
  EXPECT_EQ(order_by->GetText(), u"`orders`.`total`");
  EXPECT_EQ(order_by->GetResolved(), 1);  // the field carries the resolved mark
  // Resolving marks the table it went through as verified, but not the query it was called on.
  EXPECT_EQ(orders_->GetVerified(), 1);
  EXPECT_EQ(query_->GetVerified(), 0);
  // The qualified call reads the stored value. Plain GetCorrect on a query would run the check and
  // hide what resolution left behind.
  EXPECT_EQ(query_->CZelObjectInfo::GetCorrect(), teCorrect);
}

TEST_F(QueryResolutionTest, EveryListIsResolved) {
  Reads(*query_, *orders_);
  std::vector<SelectItemField*> columns;
  for (auto* list : {&query_->SelectItems, &query_->FromItems, &query_->OrderByItems,
                     &query_->GroupByItems, &query_->AuxItems, &query_->SubQueryItems}) {
    // All six lists hold the same element type, so a plain column may stand in each, even among
    // the sub-query items.
    columns.push_back(Add(*list, Column(u"Orders", u"Total")));
  }
  // WHERE is a single root, not a list. The column sits two levels below it, so resolution has to
  // descend through children.
  query_->WhereItem = std::make_unique<SelectItem>();
  auto condition = Item(kSelectItemExpression, u"");
  auto* in_where = Add(condition->Children, Column(u"Orders", u"Total"));
  query_->WhereItem->Children.push_back(std::move(condition));
  query_->ResolveNames();
  for (const auto* column : columns) EXPECT_EQ(column->GetText(), u"`orders`.`total`");
  EXPECT_EQ(in_where->GetText(), u"`orders`.`total`");
}

TEST_F(QueryResolutionTest, MissingSourcesAndColumnsKeepTheirNamesAndMarkTheQuery) {
  Reads(*query_, *orders_);
  auto* column = Add(query_->SelectItems, Column(u"Orders", u"Nope"));
  // This child names a column that exists. It stays unresolved all the same, because a failed item
  // is not descended into.
  column->Children.push_back(Column(u"Orders", u"Total"));
  query_->ResolveNames();
  EXPECT_EQ(column->GetTable(), u"");
  EXPECT_EQ(column->GetField(), u"");
  EXPECT_EQ(static_cast<SelectItemField*>(column->Children[0].get())->GetTable(), u"");
  // Resolution goes on to its end and leaves the failure here, in the stored value.
  EXPECT_EQ(query_->CZelObjectInfo::GetCorrect(), teSourceMissing);

  CZelQueryInfo* other = AddQuery(database_, u"Other", u"other");
  auto* from = Add(other->FromItems, Column(u"Nowhere", u""));
  other->ResolveNames();
  EXPECT_EQ(from->GetTable(), u"");
  EXPECT_EQ(other->CZelObjectInfo::GetCorrect(), teSourceMissing);
}

TEST_F(QueryResolutionTest, TableStarTakesTheTableNameAndLeavesItsChildren) {
  Reads(*query_, *orders_);
  // Only the table part can take a target name. The star stays as it is, without quotes.
  auto* column = Add(query_->SelectItems, Column(u"Orders", u"*"));
  column->Children.push_back(Item(kSelectItemExpression, u"*"));
  auto* child = Add(column->Children, Column(u"Orders", u"Total"));
  query_->ResolveNames();
  EXPECT_EQ(column->GetText(), u"`orders`.*");
  // The stored text is still the bare star. The table name appears only in the text that GetText
  // builds.
  EXPECT_EQ(column->GetStoredText(), u"*");
  EXPECT_EQ(child->GetTable(), u"");  // not resolved
}

TEST_F(QueryResolutionTest, StarWithoutNamesStaysAStar) {
  Reads(*query_, *orders_);
  auto* star = Add(query_->SelectItems, Column(u"", u""));
  // Both names of the column are empty, so the child is the only place where the star is written.
  star->Children.push_back(Item(kSelectItemExpression, u"*"));
  query_->ResolveNames();
  EXPECT_EQ(star->GetText(), u"*");
}

// The first two strings are the input, the three ending in "after" the expected output. The name
// labels the generated test.
struct BareColumnCase {
  const char* name;
  ZelString src_field;
  ZelString table_ref;
  ZelString src_field_after;
  ZelString table_after;
  ZelString field_after;
};

// The test framework finds this function by argument lookup, so it must stay in the namespace of
// the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const BareColumnCase& c, std::ostream* os) { *os << c.name; }

class BareColumnTest : public QueryResolutionTest,
                       public ::testing::WithParamInterface<BareColumnCase> {};

TEST_P(BareColumnTest, FollowsTheFieldFoundAndTheTableReference) {
  const BareColumnCase& c = GetParam();
  Reads(*query_, *orders_);
  auto* column = Add(query_->SelectItems, Column(u"", c.src_field));
  column->SetTableRef(c.table_ref);
  auto* child = Add(column->Children, Column(u"Orders", u"Total"));
  query_->ResolveNames();
  EXPECT_EQ(column->GetSrcField(), c.src_field_after);
  EXPECT_EQ(column->GetTable(), c.table_after);
  EXPECT_EQ(column->GetField(), c.field_after);
  EXPECT_EQ(child->GetText(), u"`orders`.`total`");  // children are resolved
}

// A found column without a table reference keeps its source spelling: "Total" gives "Total". With
// the reference "o" both the source field and the field become the target name "total", and the
// table stays empty. A missing column keeps its name "Nope", and only then does the reference "o"
// move into the table. The last argument turns the label of a case into its test name, so labels
// must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, BareColumnTest,
    ::testing::Values(BareColumnCase{"Found", u"Total", u"", u"Total", u"", u"Total"},
                      BareColumnCase{"FoundWithTableRef", u"Total", u"o", u"total", u"", u"total"},
                      BareColumnCase{"Missing", u"Nope", u"", u"Nope", u"", u"Nope"},
                      BareColumnCase{"MissingWithTableRef", u"Nope", u"o", u"Nope", u"o", u"Nope"}),
    [](const ::testing::TestParamInfo<BareColumnCase>& info) { return info.param.name; });

TEST_F(QueryResolutionTest, ColumnOfAViewTakesTheViewsSourceNameAndTheItemsAlias) {
  CZelQueryInfo* view = AddOrderView(u"id");
  Reads(*query_, *view);
  auto* qualified = Add(query_->SelectItems, Column(u"OrderView", u"OrderID"));
  // No table is given and the case differs. The item still gets the view as its table.
  auto* bare = Add(query_->SelectItems, Column(u"", u"orderid"));
  query_->ResolveNames();
  // The view appears under its source name OrderView, not its target name order_view, and the
  // column under the alias "id".
  EXPECT_EQ(qualified->GetText(), u"`OrderView`.`id`");
  EXPECT_EQ(qualified->GetSchema(), u"shop");
  EXPECT_EQ(bare->GetText(), u"`OrderView`.`id`");
  // The view's own item was resolved against its table on the way.
  EXPECT_EQ(view->SelectItems[0]->GetText(), u"`orders`.`order_id`");
}

TEST_F(QueryResolutionTest, ColumnOfAViewWithoutAliasTakesTheItemsName) {
  CZelQueryInfo* view = AddOrderView(u"");
  Reads(*query_, *view);
  // Both items mean the same column, so the different results below come only from writing or
  // omitting the view's name.
  auto* qualified = Add(query_->SelectItems, Column(u"OrderView", u"OrderID"));
  auto* bare = Add(query_->SelectItems, Column(u"", u"OrderID"));
  query_->ResolveNames();
  EXPECT_EQ(qualified->GetText(), u"`OrderView`.`order_id`");  // the item's target Field
  EXPECT_EQ(bare->GetText(), u"`OrderView`.`OrderID`");        // the item's SrcField
}

TEST_F(QueryResolutionTest, ViewReadByAnotherViewIsFoundThroughItsStar) {
  CZelQueryInfo* inner = AddQuery(database_, u"Inner", u"inner_view");
  Reads(*inner, *orders_);
  ReadsColumn(*inner, u"Orders", u"Total");
  Add(inner->SelectItems, Column(u"Orders", u"Total", u"amount"));
  CZelQueryInfo* outer = AddQuery(database_, u"Outer", u"outer_view");
  Reads(*outer, *inner);
  ReadsColumn(*outer, u"", u"*");
  // Outer names no column itself, so the search must pass through this star into Inner to find
  // Total.
  auto* star = Add(outer->SelectItems, Column(u"", u"*"));
  star->SetSrcField(u"*");
  Reads(*query_, *outer);
  auto* column = Add(query_->SelectItems, Column(u"Outer", u"Total"));
  query_->ResolveNames();
  // The table part is the view the query reads directly. The column part is the alias given one
  // view further down.
  EXPECT_EQ(column->GetText(), u"`Outer`.`amount`");
  EXPECT_EQ(inner->SelectItems[0]->GetText(), u"`orders`.`total`");
}

TEST_F(QueryResolutionTest, AliasNodesOfAViewAreNotEntered) {
  CZelQueryInfo* view = AddQuery(database_, u"OrderView", u"order_view");
  Reads(*view, *orders_);
  ReadsColumn(*view, u"Orders", u"OrderID");
  // The column with the alias "id" is a child of an ALIAS node. The select-list search does not
  // look below such a node, so "id" must not turn up in the result.
  auto alias = Item(kSelectItemExpression, u"");
  alias->SetOperator(u"ALIAS");
  alias->Children.push_back(Column(u"Orders", u"OrderID", u"id"));
  view->SelectItems.push_back(std::move(alias));
  Reads(*query_, *view);
  // A match in the select list would name the view by its source name, OrderView. The fallback
  // uses the target name, order_view.
  auto* column = Add(query_->SelectItems, Column(u"OrderView", u"OrderID"));
  query_->ResolveNames();
  // No select-list match: the column is found through the view's columns instead.
  EXPECT_EQ(column->GetText(), u"`order_view`.`order_id`");
  EXPECT_EQ(view->GetVerified(), 1);
}

TEST_F(QueryResolutionTest, FromListCoverKeepsATableColumnFromAViewsSelectList) {
  CZelQueryInfo* view = AddOrderView(u"id");
  Reads(*query_, *orders_);
  Reads(*query_, *view);
  auto* column = Add(query_->SelectItems, Column(u"Orders", u"OrderID"));
  // The clone is made before the FROM item is added, so the two queries differ in nothing else.
  // OrderID is a column of Orders and also an item of the view. With Orders in the FROM list the
  // table's own name is used, and without it the view's alias is.
  std::unique_ptr<CZelQueryInfo> uncovered(query_->Clone(0));
  Add(query_->FromItems, Column(u"Orders", u""));

  query_->ResolveNames();
  EXPECT_EQ(column->GetText(), u"`orders`.`order_id`");
  uncovered->ResolveNames();
  EXPECT_EQ(uncovered->SelectItems[0]->GetText(), u"`OrderView`.`id`");
}

TEST_F(QueryResolutionTest, KindTenLosesItsChildrenWhenItsFieldRefIsAColumn) {
  Reads(*query_, *orders_);
  // Builds a reference item that has one resolvable child and returns it after adding it to the
  // select list.
  auto make = [&](const ZelString& table_ref, const ZelString& field_ref) {
    auto ref = Column(u"", u"");
    ref->SetKind(kSelectItemFieldRef);
    ref->SetTableRef(table_ref);
    ref->SetFieldRef(field_ref);
    ref->Children.push_back(Column(u"Orders", u"Total"));
    return Add(query_->SelectItems, std::move(ref));
  };
  // Children are dropped only when both conditions hold: the table reference is not empty and the
  // field reference names a column that is found. The other two calls break one condition each,
  // and their children are kept and resolved.
  auto* dropped = make(u"o", u"Total");
  auto* no_table_ref = make(u"", u"Total");
  auto* no_column = make(u"o", u"Nope");
  query_->ResolveNames();
  EXPECT_TRUE(dropped->Children.empty());
  ASSERT_EQ(no_table_ref->Children.size(), 1u);
  EXPECT_EQ(no_table_ref->Children[0]->GetText(), u"`orders`.`total`");
  ASSERT_EQ(no_column->Children.size(), 1u);
  EXPECT_EQ(no_column->Children[0]->GetText(), u"`orders`.`total`");
}

TEST_F(QueryResolutionTest, DerivedTableOfTheNamedQueriesIsTheSource) {
  Reads(*query_, *orders_);
  auto derived = std::make_unique<CZelQueryInfo>();
  derived->SetSrcName(u"dt");
  derived->SetName(u"dt");
  CZelQueryInfo* named = derived.get();
  query_->NamedQueries.Set(u"dt", std::move(derived));
  // The name matches the derived table without regard to case. That query reads nothing itself, so
  // the target name "total" comes from the Orders table that the outer query reads.
  auto* column = Add(query_->SelectItems, Column(u"DT", u"Total"));
  query_->ResolveNames();
  EXPECT_EQ(column->GetText(), u"`dt`.`total`");
  // The named query was marked as verified while the name was looked up.
  EXPECT_EQ(named->GetVerified(), 1);
  EXPECT_EQ(query_->CZelObjectInfo::GetCorrect(), teCorrect);
}

TEST_F(QueryResolutionTest, FindFieldSearchesTheSourcesOrTheNamedOne) {
  Reads(*query_, *customers_);
  Reads(*query_, *orders_);
  // Customers has no Total, so with an empty table name the search goes on to the next source.
  EXPECT_EQ(query_->FindField(u"", u"total"), total_);
  EXPECT_EQ(query_->FindField(u"Orders", u"OrderID"), order_id_);
  // With a table named, only that source is searched. A column it lacks gives null and leaves the
  // stored state correct, while an unknown source below records an error as well.
  EXPECT_EQ(query_->FindField(u"Customers", u"OrderID"), nullptr);
  EXPECT_EQ(query_->CZelObjectInfo::GetCorrect(), teCorrect);
  EXPECT_EQ(query_->FindField(u"Nowhere", u"OrderID"), nullptr);
  EXPECT_EQ(query_->CZelObjectInfo::GetCorrect(), teSourceMissing);
}

TEST_F(QueryResolutionTest, FindFieldWithoutTableStopsAtAMissingSource) {
  // This source comes before Orders in the walk. The search ends here with null although Orders
  // has the column.
  query_->SourceIDs.Set(u"Gone", u"{gone}");
  Reads(*query_, *orders_);
  EXPECT_EQ(query_->FindField(u"", u"Total"), nullptr);
  EXPECT_EQ(query_->CZelObjectInfo::GetCorrect(), teSourceMissing);
}

TEST_F(QueryResolutionTest, FindFieldInACheckedViewGoesThroughTheColumnsItReads) {
  CZelQueryInfo* view = AddOrderView(u"id");
  ReadsColumn(*view, u"Orders", u"Total");
  Reads(*query_, *view);
  // Unchecked: the view answers through its own field lookup.
  EXPECT_EQ(query_->FindField(u"OrderView", u"Total"), total_);
  // The mark changes the route: a verified view answers only for the columns it is recorded as
  // reading. Total is recorded, CustID is not.
  view->SetVerified(1);
  EXPECT_EQ(query_->FindField(u"OrderView", u"total"), total_);
  EXPECT_EQ(query_->FindField(u"OrderView", u"CustID"), nullptr);
  // A view that reads "*" answers for every column of its sources.
  ReadsColumn(*view, u"", u"*");
  // The star opens only the view's own sources, so Customers has to become one of them before
  // CustID can be found.
  Reads(*view, *customers_);
  EXPECT_NE(query_->FindField(u"OrderView", u"CustID"), nullptr);
}

TEST_F(QueryResolutionTest, FieldInfoBySrcNameOfAQuery) {
  Reads(*query_, *orders_);
  ReadsColumn(*query_, u"Orders", u"Total");
  EXPECT_EQ(query_->GetFieldInfoBySrcName(u"TOTAL"), total_);
  // Orders has this column, but the query does not read it, so it stays hidden until the star is
  // added.
  EXPECT_EQ(query_->GetFieldInfoBySrcName(u"OrderID"), nullptr);  // not read
  ReadsColumn(*query_, u"", u"*");
  EXPECT_EQ(query_->GetFieldInfoBySrcName(u"OrderID"), order_id_);

  auto named = std::make_unique<CZelQueryInfo>();
  named->SetSrcName(u"Sub");
  CZelQueryInfo* sub = named.get();
  query_->NamedQueries.Set(u"sub", std::move(named));
  // The name of a named query yields that query itself in place of a column, and the lookup marks
  // it as verified.
  EXPECT_EQ(query_->GetFieldInfoBySrcName(u"sub"), sub);
  EXPECT_EQ(sub->GetVerified(), 1);
}

// The check.

TEST_F(QueryResolutionTest, QueryReadingAnUnselectedTableChecksAsMissing) {
  Reads(*query_, *orders_);
  orders_->SetSelected(0);
  EXPECT_EQ(query_->GetCorrect(), teSourceMissing);
  // A failed check leaves the mark off, and a passed one sets it.
  EXPECT_EQ(query_->GetVerified(), 0);
  orders_->SetSelected(1);
  EXPECT_EQ(query_->GetCorrect(), teCorrect);
  EXPECT_EQ(query_->GetVerified(), 1);
  EXPECT_EQ(query_->CheckCorrect(1), teCorrect);
}

TEST_F(QueryResolutionTest, CheckJudgesTheColumnsRead) {
  Reads(*query_, *orders_);
  ReadsColumn(*query_, u"Orders", u"Total");
  EXPECT_EQ(query_->GetCorrect(), teCorrect);
  total_->SetSelected(0);
  // The verdict is worked out anew on each call. The query passed a moment ago, and deselecting
  // the column is enough to make it fail.
  EXPECT_EQ(query_->GetCorrect(), teSourceMissing);
  total_->SetSelected(1);
  ReadsColumn(*query_, u"", u"Nope");
  EXPECT_EQ(query_->GetCorrect(), teSourceMissing);
}

TEST_F(QueryResolutionTest, CheckSkipsYesNoEmptyAndNamedColumns) {
  Reads(*query_, *orders_);
  // Without a table, "Yes" and "no" are taken as constants in any case and not looked up.
  ReadsColumn(*query_, u"", u"Yes");
  ReadsColumn(*query_, u"", u"no");
  ReadsColumn(*query_, u"Orders", u"");
  auto named = std::make_unique<CZelQueryInfo>();
  query_->NamedQueries.Set(u"dt", std::move(named));
  // The name of a named query is accepted both as the table of a column and, below, as a bare
  // column name. What lies behind it is not checked.
  ReadsColumn(*query_, u"dt", u"anything");
  ReadsColumn(*query_, u"", u"DT");
  EXPECT_EQ(query_->GetCorrect(), teCorrect);
  // "Yes" with a table is looked up.
  ReadsColumn(*query_, u"Orders", u"Yes");
  EXPECT_EQ(query_->GetCorrect(), teSourceMissing);
}

TEST_F(QueryResolutionTest, StarColumnEndsTheColumnStep) {
  Reads(*query_, *orders_);
  // The star is met first and ends the walk over the columns, so "Nope" is not judged. On its own
  // that name makes the check fail.
  ReadsColumn(*query_, u"", u"*");
  ReadsColumn(*query_, u"", u"Nope");
  EXPECT_EQ(query_->GetCorrect(), teCorrect);
}

TEST_F(QueryResolutionTest, StarKeyEndsTheCheckWithTheValueFoundSoFar) {
  auto* warning = new VerdictTable(u"Warn", teNotNullWithoutDefault);
  // The database takes ownership of the new table, so the bare pointer is good for as long as the
  // entry stays.
  database_.Tables.emplace_back(warning);
  Reads(*query_, *warning);
  query_->SourceIDs.Set(u"*", u"");
  query_->SourceIDs.Set(u"Gone", u"{gone}");
  // The star key stops the walk before "Gone" is reached, so its absence goes unnoticed and the
  // warning from Warn is the result.
  EXPECT_EQ(query_->GetCorrect(), teNotNullWithoutDefault);
  EXPECT_EQ(query_->GetVerified(), 0);

  CZelQueryInfo* plain = AddQuery(database_, u"Plain", u"plain");
  Reads(*plain, *orders_);
  plain->SourceIDs.Set(u"*", u"");
  plain->SourceIDs.Set(u"Gone", u"{gone}");
  // Ending at the star also skips the marking, so a correct verdict comes with a mark that is
  // still 0.
  EXPECT_EQ(plain->GetCorrect(), teCorrect);
  EXPECT_EQ(plain->GetVerified(), 0);  // not touched
}

TEST_F(QueryResolutionTest, MissingSourceHeldByTheNamedQueriesIsAccepted) {
  query_->SourceIDs.Set(u"dt", u"DT");
  EXPECT_EQ(query_->GetCorrect(), teSourceMissing);
  // An entry of that name makes up for a source the database lacks. The entry itself may be an
  // empty query.
  query_->NamedQueries.Set(u"dt", std::make_unique<CZelQueryInfo>());
  EXPECT_EQ(query_->GetCorrect(), teCorrect);
}

TEST_F(QueryResolutionTest, WarningOfASourceIsLostToCorrectSubQueries) {
  auto* warning = new VerdictTable(u"Warn", teNotNullWithoutDefault);
  database_.Tables.emplace_back(warning);
  Reads(*query_, *warning);
  // The warning becomes the verdict and keeps the query from being marked as verified.
  EXPECT_EQ(query_->GetCorrect(), teNotNullWithoutDefault);
  EXPECT_EQ(query_->GetVerified(), 0);

  auto sub = std::make_unique<CZelQueryInfo>();
  // The sub-query needs a database pointer of its own to find Orders, as nothing passes one down
  // here.
  sub->SetDatabaseInfo(&database_);
  Reads(*sub, *orders_);
  CZelQueryInfo* sub_query = sub.get();
  query_->SubQueries.push_back(std::move(sub));
  // The verdict of the sub-queries replaces the one from the sources, so the warning is gone and
  // the query is marked.
  EXPECT_EQ(query_->GetCorrect(), teCorrect);
  EXPECT_EQ(query_->GetVerified(), 1);

  // A failing sub-query fails the query.
  sub_query->SourceIDs.Set(u"Gone", u"{gone}");
  EXPECT_EQ(query_->GetCorrect(), teSourceMissing);
}

TEST_F(QueryResolutionTest, ErrorOfASourceStopsTheCheck) {
  auto* broken = new VerdictTable(u"Broken", teInvalidSymbols);
  database_.Tables.emplace_back(broken);
  Reads(*query_, *broken);
  // Orders is correct, yet it does not replace the error of the other table. Unlike the warning
  // above, an error is final.
  Reads(*query_, *orders_);
  EXPECT_EQ(query_->GetCorrect(), teInvalidSymbols);
}

TEST_F(QueryResolutionTest, UncheckedViewIsCheckedAsASource) {
  CZelQueryInfo* view = AddOrderView(u"");
  Reads(*query_, *view);
  orders_->SetSelected(0);
  // The failure travels two levels: the table is not selected, so the view fails, and so does the
  // query that reads the view.
  EXPECT_EQ(query_->GetCorrect(), teSourceMissing);
  orders_->SetSelected(1);
  EXPECT_EQ(query_->GetCorrect(), teCorrect);
  EXPECT_EQ(view->GetVerified(), 1);
  // The view is verified and its table is selected again. A source that is itself not selected
  // still counts as missing.
  view->SetSelected(0);
  EXPECT_EQ(query_->GetCorrect(), teSourceMissing);
}

// Queries that read each other.

class CyclicQueryTest : public QueryResolutionTest {
 protected:
  void SetUp() override {
    // The base fixture must run first, because the queries below need its database and the Orders
    // table.
    QueryResolutionTest::SetUp();
    a_ = AddQuery(database_, u"A", u"a");
    b_ = AddQuery(database_, u"B", u"b");
    Reads(*a_, *orders_);
    Reads(*a_, *b_);
    ReadsColumn(*a_, u"Orders", u"Total");
    ReadsColumn(*a_, u"B", u"Total");
    Add(a_->SelectItems, Column(u"B", u"Total"));
    // This closes the circle: A reads Orders and B, and B reads only A. Total can therefore be
    // reached from B only by going back through A.
    Reads(*b_, *a_);
    ReadsColumn(*b_, u"A", u"Total");
    Add(b_->SelectItems, Column(u"A", u"Total"));
  }
  CZelQueryInfo* a_ = nullptr;
  CZelQueryInfo* b_ = nullptr;
};

TEST_F(CyclicQueryTest, LookupsEnd) {
  // The search runs from A to B, back to A and on to Orders. A guard that refused A on its return
  // would lose this column.
  EXPECT_EQ(a_->FindField(u"B", u"Total"), total_);
  EXPECT_EQ(a_->GetFieldInfoBySrcName(u"Total"), total_);
  // No source has this column, so the walk must notice that it has come round and give null.
  EXPECT_EQ(b_->GetFieldInfoBySrcName(u"Nope"), nullptr);
  // Verified queries are searched through their recorded columns, so the marks send the next two
  // calls round the circle by the other route.
  a_->SetVerified(1);
  b_->SetVerified(1);
  EXPECT_EQ(a_->FindField(u"B", u"Total"), total_);
  EXPECT_EQ(b_->FindField(u"A", u"Nope"), nullptr);
}

TEST_F(CyclicQueryTest, CheckEnds) {
  EXPECT_EQ(a_->GetCorrect(), teCorrect);
  EXPECT_EQ(b_->GetCorrect(), teCorrect);
  ReadsColumn(*b_, u"A", u"Nope");
  // The marks of the first check are cleared so that the second one judges B again, and with it
  // the new column.
  a_->SetVerified(0);
  b_->SetVerified(0);
  EXPECT_EQ(a_->GetCorrect(), teSourceMissing);
}

TEST_F(CyclicQueryTest, ResolutionEnds) {
  a_->ResolveNames();
  // B's item was resolved against A on the way; A's item names B and B's item.
  EXPECT_EQ(b_->SelectItems[0]->GetText(), u"`a`.`total`");
  // A's item carries the source name B, as a match in a select list does. B's item carries the
  // target name "a", as a lookup through the columns read does.
  EXPECT_EQ(a_->SelectItems[0]->GetText(), u"`B`.`total`");
  b_->ResolveNames();
  Add(a_->SelectItems, Column(u"Nowhere", u"x"));  // the named-query search runs round too
  a_->ResolveNames();
  EXPECT_EQ(a_->CZelObjectInfo::GetCorrect(), teSourceMissing);
}

TEST_F(CyclicQueryTest, QueryReadingItselfEnds) {
  CZelQueryInfo* self = AddQuery(database_, u"Self", u"self");
  // This is the shortest circle: the query is its own only source, so neither x nor y can be found
  // anywhere.
  Reads(*self, *self);
  ReadsColumn(*self, u"Self", u"x");
  ReadsColumn(*self, u"", u"*");
  Add(self->SelectItems, Column(u"Self", u"x"));
  Add(self->SelectItems, Column(u"", u"y"));
  // The mark makes the lookups use the recorded columns, which include both a column of the query
  // itself and a star over itself.
  self->SetVerified(1);
  EXPECT_EQ(self->FindField(u"Self", u"x"), nullptr);
  EXPECT_EQ(self->GetFieldInfoBySrcName(u"x"), nullptr);
  self->ResolveNames();
  EXPECT_EQ(self->GetCorrect(), teSourceMissing);
  self->UpdateSourceIDs();
  self->PropagateDatabaseInfo();
  // Sorting must end as well when a query depends on itself, and must not drop one from a circle.
  // The four are Report, A, B and Self.
  database_.SortQueryInfos();
  EXPECT_EQ(database_.Queries.size(), 4u);
}

}  // namespace
