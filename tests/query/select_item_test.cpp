/*
 * Checks the SQL text that select items produce and the copies they make of themselves. Items take
 * names, quotes, operators and children through setters and are compared with exact text: GetText
 * for an item by itself, GetExpression for an operator joined with its children's texts. The clone
 * tests look for shared ownership by comparing pointers, and in places by destroying the copy and
 * reading the original again. Column rendering runs from a table of cases; the rest are single
 * tests.
 */
#include "query/select_item.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "query/query_info.h"
#include "query_test_util.h"

namespace {

using zel::test::Column;
using zel::test::Item;

// An empty table or field means the column lacks that name. GoogleTest builds the test's name from
// `name`, so it must be unique in the list and hold only letters, digits or underscores.
struct RenderCase {
  const char* name;
  ZelString table;
  ZelString field;
  ZelString first_child;  // stored text of the first child; none when empty
  ZelString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RenderCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class ColumnRenderingTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(ColumnRenderingTest, RendersItsTargetNames) {
  const RenderCase& c = GetParam();
  auto column = Column(u"", u"");
  column->SetTable(c.table);
  column->SetField(c.field);
  // No child and a child that is not a star differ: table t1 alone gives `t1`, but with a first
  // child x it gives empty text.
  if (!c.first_child.empty()) {
    column->Children.push_back(Item(kSelectItemExpression, c.first_child));
    column->Children.push_back(Item(kSelectItemExpression, u"*"));  // only the first counts
  }
  EXPECT_EQ(column->GetText(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnRenderingTest,
    ::testing::Values(RenderCase{"TableAndField", u"t1", u"c1", u"", u"`t1`.`c1`"},
                      RenderCase{"FieldAlone", u"", u"c1", u"", u"`c1`"},
                      RenderCase{"FieldWinsOverChildren", u"t1", u"c1", u"x", u"`t1`.`c1`"},
                      RenderCase{"TableAlone", u"t1", u"", u"", u"`t1`"},
                      RenderCase{"TableStar", u"t1", u"", u"*", u"`t1`.*"},
                      RenderCase{"TableOtherChild", u"t1", u"", u"x", u""},
                      RenderCase{"Star", u"", u"", u"*", u"*"},
                      RenderCase{"NothingOtherChild", u"", u"", u"x", u""},
                      RenderCase{"Nothing", u"", u"", u"", u""},
                      // A closing quote inside a name is doubled, as MySQL reads it back.
                      RenderCase{"QuoteInsideNames", u"a`b", u"c`", u"", u"`a``b`.`c```"},
                      RenderCase{"QuoteInsideFieldAlone", u"", u"`c", u"", u"```c`"},
                      RenderCase{"QuoteInsideTableStar", u"t`", u"", u"*", u"`t```.*"}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

// Only the closing quote is doubled inside a name: with brackets, t]x[ becomes [t]]x[] and its
// opening bracket stays single. Empty quotes leave the names bare.
TEST(SelectItemTest, ColumnRendersWithItsOwnQuotes) {
  auto column = Column(u"", u"");
  column->SetQuoteOpen(u"[");
  column->SetQuoteClose(u"]");
  column->SetTable(u"t");
  column->SetField(u"c");
  EXPECT_EQ(column->GetText(), u"[t].[c]");
  column->SetTable(u"t]x[");
  EXPECT_EQ(column->GetText(), u"[t]]x[].[c]");
  column->SetTable(u"t");
  column->SetQuoteOpen(u"");
  column->SetQuoteClose(u"");
  EXPECT_EQ(column->GetText(), u"t.c");
}

// A new sub-query or union item holds no query yet, so code that reads GetQuery has to expect
// null.
TEST(SelectItemTest, NewItemsCarryTheirKinds) {
  EXPECT_EQ(SelectItem().GetKind(), 0);
  EXPECT_EQ(SelectItemField().GetKind(), kSelectItemField);
  EXPECT_EQ(SelectItemField().GetAlias(), u"");
  EXPECT_EQ(SelectItemSubQuery().GetKind(), kSelectItemSubQuery);
  EXPECT_EQ(SelectItemUnion().GetKind(), kSelectItemUnion);
  EXPECT_EQ(SelectItemSubQuery().GetQuery(), nullptr);
}

TEST(SelectItemTest, BaseTextIsTheStoredText) {
  auto item = Item(kSelectItemExpression, u"a + 1");
  item->SetOperator(u"+");
  item->Children.push_back(Item(kSelectItemExpression, u"ignored"));
  EXPECT_EQ(item->GetText(), u"a + 1");
}

// The stored text stays empty, so what GetExpression returns can come only from the operator, the
// infix flag and the children.
std::unique_ptr<SelectItem> Expression(const ZelString& op, int infix,
                                       std::initializer_list<const char16_t*> children) {
  auto item = Item(kSelectItemExpression, u"");
  item->SetOperator(op);
  item->SetIsInfix(infix);
  for (const char16_t* text : children) item->Children.push_back(Item(kSelectItemExpression, text));
  return item;
}

// Operands between the first and the last are dropped. A single child is both first and last,
// which is why NOT with x gives "x NOT x".
TEST(SelectItemTest, InfixExpressionPutsTheOperatorBetweenFirstAndLast) {
  EXPECT_EQ(Expression(u"=", 1, {u"a", u"b"})->GetExpression(), u"a = b");
  EXPECT_EQ(Expression(u"=", 1, {u"a", u"middle", u"b"})->GetExpression(), u"a = b");
  EXPECT_EQ(Expression(u"NOT", 1, {u"x"})->GetExpression(), u"x NOT x");
}

TEST(SelectItemTest, FunctionExpressionListsItsArgumentsWithoutBlanks) {
  EXPECT_EQ(Expression(u"SUM", 0, {u"x"})->GetExpression(), u"SUM(x)");
  EXPECT_EQ(Expression(u"CONCAT", 0, {u"x", u"y"})->GetExpression(), u"CONCAT(x,y)");
  EXPECT_EQ(Expression(u"NOW", 0, {})->GetExpression(), u"NOW()");
}

// The left child is a column without stored text, so `t`.`a` proves that the child's own GetText
// override is called. The %s must come through untouched, which it would not if the text served as
// a format string.
TEST(SelectItemTest, ExpressionUsesTheChildrensRenderings) {
  auto item = Expression(u"=", 1, {});
  auto left = Column(u"", u"");
  left->SetTable(u"t");
  left->SetField(u"a");
  item->Children.push_back(std::move(left));
  item->Children.push_back(Item(kSelectItemExpression, u"'x%s'"));
  EXPECT_EQ(item->GetExpression(), u"`t`.`a` = 'x%s'");
}

// The infix form needs a first and a last child, so an empty list is an error here, while the
// function form accepts it and writes "NOW()".
TEST(SelectItemTest, InfixExpressionWithoutOperandsThrows) {
  EXPECT_THROW(Expression(u"=", 1, {})->GetExpression(), std::invalid_argument);
}

TEST(SelectItemTest, CloneCopiesEveryFieldAndOwnsNewChildren) {
  auto item = Expression(u"F", 0, {u"a", u"b", u"c"});
  item->SetFlag(3);
  item->SetNumber(9);
  item->SetText(u"F(a,b,c)");
  item->SetQuoteOpen(u"[");
  item->SetQuoteClose(u"]");
  item->SetResolved(1);
  std::unique_ptr<SelectItem> clone(item->Clone());
  EXPECT_EQ(clone->GetFlag(), 3);
  EXPECT_EQ(clone->GetNumber(), 9);
  EXPECT_EQ(clone->GetOperator(), u"F");
  EXPECT_EQ(clone->GetStoredText(), u"F(a,b,c)");
  EXPECT_EQ(clone->GetKind(), kSelectItemExpression);
  EXPECT_EQ(clone->GetQuoteOpen(), u"[");
  EXPECT_EQ(clone->GetQuoteClose(), u"]");
  EXPECT_EQ(clone->GetResolved(), 1);
  ASSERT_EQ(clone->Children.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(clone->Children[i].get(), item->Children[i].get());
    EXPECT_EQ(clone->Children[i]->GetText(), item->Children[i]->GetText());
  }
  // The copy goes first, then the original is rendered again. If the two shared children, this
  // would read freed memory.
  clone.reset();
  EXPECT_EQ(item->GetExpression(), u"F(a,b,c)");
}

TEST(SelectItemTest, ColumnCloneKeepsItsClassAndTexts) {
  auto column = Column(u"src_t", u"src_f", u"alias");
  column->SetTable(u"t");
  column->SetField(u"f");
  column->SetTableRef(u"tr");
  column->SetFieldRef(u"fr");
  column->SetSchema(u"s");
  column->Children.push_back(Column(u"x", u"y"));
  // Cloning through a base reference shows that Clone is virtual: the result must still be a
  // SelectItemField, and so must its child one level down.
  std::unique_ptr<SelectItem> clone(static_cast<const SelectItem&>(*column).Clone());
  auto* copy = dynamic_cast<SelectItemField*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetSrcTable(), u"src_t");
  EXPECT_EQ(copy->GetSrcField(), u"src_f");
  EXPECT_EQ(copy->GetTable(), u"t");
  EXPECT_EQ(copy->GetField(), u"f");
  EXPECT_EQ(copy->GetTableRef(), u"tr");
  EXPECT_EQ(copy->GetFieldRef(), u"fr");
  EXPECT_EQ(copy->GetAlias(), u"alias");
  EXPECT_EQ(copy->GetSchema(), u"s");
  EXPECT_EQ(copy->GetText(), u"`t`.`f`");
  ASSERT_EQ(copy->Children.size(), 1u);
  EXPECT_NE(dynamic_cast<SelectItemField*>(copy->Children[0].get()), nullptr);
}

TEST(SelectItemTest, SubQueryAndUnionClonesOwnCopiesOfTheirQueries) {
  SelectItemSubQuery sub;
  auto query = std::make_unique<CZelQueryInfo>();
  query->SetName(u"inner");
  sub.SetQuery(std::move(query));
  std::unique_ptr<SelectItemSubQuery> sub_copy(sub.Clone());
  ASSERT_NE(sub_copy->GetQuery(), nullptr);
  EXPECT_NE(sub_copy->GetQuery(), sub.GetQuery());
  EXPECT_EQ(sub_copy->GetQuery()->GetName(), u"inner");
  // Destroying the copy must leave the inner query of the original alive.
  sub_copy.reset();
  EXPECT_EQ(sub.GetQuery()->GetName(), u"inner");

  SelectItemUnion united;
  // Cloning without a query must yield a null query, not fail.
  std::unique_ptr<SelectItemUnion> empty_copy(united.Clone());
  EXPECT_EQ(empty_copy->GetQuery(), nullptr);
  united.SetQuery(std::make_unique<CZelQueryInfo>());
  std::unique_ptr<SelectItemUnion> union_copy(united.Clone());
  ASSERT_NE(union_copy->GetQuery(), nullptr);
  EXPECT_NE(union_copy->GetQuery(), united.GetQuery());
}

}  // namespace
