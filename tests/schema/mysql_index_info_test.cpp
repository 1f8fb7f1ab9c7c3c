// The MySQL index: its key clause, its verdicts and its comparison.
#include "schema/mysql_index_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "case_names.h"
#include "mysqltypes/mysql_database_info.h"
#include "schema_test_util.h"

namespace {

using zel::test::AddField;
using zel::test::AddIndex;
using zel::test::ErrorOf;
using zel::test::IndexColumn;

// A table t with fields a (INT), b (VARCHAR(20)), id (INT AUTO_INCREMENT) and c (TEXT).
class IndexInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = zel::test::MakeTable(u"t");
    AddField(*table_, u"a", u"int", 0);
    AddField(*table_, u"b", u"varchar(20)", 1);
    AddField(*table_, u"id", u"int", 0, u"auto_increment");
    AddField(*table_, u"c", u"text", 1);
  }
  // Puts the table into a database whose names may not hold the connection's symbols.
  void InDatabase() {
    // The set holds the colon, so an index named a:b is refused once the table has this database.
    // The table keeps a plain pointer to database_.
    database_.SetGarbageSymbols(u"|'\"\\:/*<>");
    table_->SetDatabaseInfo(&database_);
  }

  // Declared before table_ because members are destroyed in reverse order: the table, which may
  // point to this database, goes first.
  CZelMySQLPHPDatabaseInfo database_;
  std::unique_ptr<CZelMySQLPHPTableInfo> table_;
};

struct ClauseCase {
  const char* what;
  const char16_t* name;
  int primary_key, unique, full_text;
  // Each entry is a field name, then the order (1 ascending, 0 descending) and the prefix length.
  // {u"b", 0, 10} gives `b`(10) DESC, and {u"a"} alone gives `a` ASC.
  std::vector<IndexColumn> columns;
  const char16_t* clause;
};

// gtest finds this by argument-dependent lookup and prints the description in place of the raw
// bytes of the struct.
void PrintTo(const ClauseCase& c, std::ostream* os) { *os << c.what; }

class KeyClauseTest : public IndexInfoTest, public ::testing::WithParamInterface<ClauseCase> {};

TEST_P(KeyClauseTest, IsBuiltFromFlagsAndColumns) {
  const ClauseCase& c = GetParam();
  const CZelMySQLPHPIndexInfo* index =
      AddIndex(*table_, c.name, c.primary_key, c.unique, c.full_text, c.columns);
  EXPECT_EQ(index->BuildQuery(), c.clause) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyClauseTest,
    ::testing::Values(
        ClauseCase{"primary key wins over unique, no name",
                   u"pk",
                   1,
                   1,
                   0,
                   {{u"a"}},
                   u"PRIMARY KEY (`a` ASC)"},
        ClauseCase{
            "full text wins over unique", u"ft", 0, 1, 1, {{u"c"}}, u"FULLTEXT KEY `ft` (`c` ASC)"},
        ClauseCase{"unique with a descending prefix",
                   u"u",
                   0,
                   1,
                   0,
                   {{u"a"}, {u"b", 0, 10}},
                   u"UNIQUE KEY `u` (`a` ASC,`b`(10) DESC)"},
        ClauseCase{"plain key, sub part 0 has no length",
                   u"k",
                   0,
                   0,
                   0,
                   {{u"b", 1, 0}},
                   u"KEY `k` (`b` ASC)"},
        ClauseCase{"no columns", u"k", 0, 0, 0, {}, u"KEY `k` ()"},
        ClauseCase{"auto-increment column last moves first",
                   u"pk",
                   1,
                   0,
                   0,
                   {{u"a"}, {u"id"}},
                   u"PRIMARY KEY (`id` ASC,`a` ASC)"},
        ClauseCase{"auto-increment column in the middle",
                   u"k",
                   0,
                   0,
                   0,
                   {{u"a"}, {u"id", 0}, {u"b"}},
                   u"KEY `k` (`id` DESC,`a` ASC,`b` ASC)"},
        ClauseCase{"auto-increment column first stays first",
                   u"k",
                   0,
                   0,
                   0,
                   {{u"id"}, {u"a"}},
                   u"KEY `k` (`id` ASC,`a` ASC)"},
        ClauseCase{"backquote in the name is doubled",
                   u"we`ird",
                   0,
                   0,
                   0,
                   {{u"a"}},
                   u"KEY `we``ird` (`a` ASC)"}),
    [](const ::testing::TestParamInfo<ClauseCase>& info) {
      return zel::test::CaseName(info.param.what);
    });

// MySQL wants an auto-increment column first in some index of its table: the clauses move it
// there in one index only, the primary key where it holds the column, else the first that holds
// it and only when no index begins with it; every other index keeps the order it was given.
struct AutoIncrementOrderCase {
  const char* what;
  // Keys k0, k1, ... in the table's order, plain ones but the first with `primary`.
  std::vector<std::vector<IndexColumn>> indexes;
  std::vector<const char16_t*> clauses;
  bool primary = false;
};

void PrintTo(const AutoIncrementOrderCase& c, std::ostream* os) { *os << c.what; }

class AutoIncrementOrderTest : public IndexInfoTest,
                               public ::testing::WithParamInterface<AutoIncrementOrderCase> {};

TEST_P(AutoIncrementOrderTest, MovesTheColumnOnlyWhereMySQLNeedsIt) {
  const AutoIncrementOrderCase& c = GetParam();
  for (size_t i = 0; i < c.indexes.size(); ++i) {
    // The name by appending: GCC 12 warns falsely of -Wrestrict in Release for u"k" + text.
    ZelString name = u"k";
    name += zel::ToText(static_cast<int64_t>(i));
    AddIndex(*table_, name, c.primary && i == 0 ? 1 : 0, 0, 0, c.indexes[i]);
  }
  ASSERT_EQ(table_->Indexes.size(), c.clauses.size());
  for (size_t i = 0; i < c.clauses.size(); ++i) {
    EXPECT_EQ(static_cast<const CZelMySQLPHPIndexInfo&>(*table_->Indexes[i]).BuildQuery(),
              c.clauses[i])
        << "index " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoIncrementOrderTest,
    ::testing::Values(
        AutoIncrementOrderCase{"another index begins with it",
                               {{{u"id"}}, {{u"a"}, {u"b"}, {u"id"}}},
                               {u"KEY `k0` (`id` ASC)", u"KEY `k1` (`a` ASC,`b` ASC,`id` ASC)"}},
        AutoIncrementOrderCase{"a later index begins with it",
                               {{{u"a"}, {u"id"}}, {{u"id"}, {u"b"}}},
                               {u"KEY `k0` (`a` ASC,`id` ASC)", u"KEY `k1` (`id` ASC,`b` ASC)"}},
        AutoIncrementOrderCase{"none begins with it: the first that holds it",
                               {{{u"b"}}, {{u"a"}, {u"id", 0}}, {{u"b"}, {u"id"}}},
                               {u"KEY `k0` (`b` ASC)", u"KEY `k1` (`id` DESC,`a` ASC)",
                                u"KEY `k2` (`b` ASC,`id` ASC)"}},
        AutoIncrementOrderCase{"the primary key holds it",
                               {{{u"a"}, {u"id"}}, {{u"b"}, {u"id"}}},
                               {u"PRIMARY KEY (`id` ASC,`a` ASC)", u"KEY `k1` (`b` ASC,`id` ASC)"},
                               true},
        AutoIncrementOrderCase{"the primary key holds it beside an index that begins with it",
                               {{{u"a"}, {u"id"}}, {{u"id"}}, {{u"b"}, {u"id"}}},
                               {u"PRIMARY KEY (`id` ASC,`a` ASC)", u"KEY `k1` (`id` ASC)",
                                u"KEY `k2` (`b` ASC,`id` ASC)"},
                               true},
        AutoIncrementOrderCase{"the primary key begins with it",
                               {{{u"id"}}, {{u"a"}, {u"b"}, {u"id"}}},
                               {u"PRIMARY KEY (`id` ASC)", u"KEY `k1` (`a` ASC,`b` ASC,`id` ASC)"},
                               true}),
    [](const ::testing::TestParamInfo<AutoIncrementOrderCase>& info) {
      return zel::test::CaseName(info.param.what);
    });

// An index added to a table that exists (ALTER TABLE ... ADD) is not in the table's list yet:
// it moves the column only when no index of the list holds it.
TEST_F(IndexInfoTest, AnIndexAddedLaterMovesTheColumnOnlyWhenNoIndexHoldsIt) {
  CZelMySQLPHPIndexInfo* added = AddIndex(*table_, u"added", 0, 0, 0, {{u"a"}, {u"id"}});
  std::unique_ptr<CZelMySQLPHPIndexInfo> later(added->Clone(0));
  later->SetTableInfo(table_.get());
  table_->Indexes.clear();
  EXPECT_EQ(later->BuildQuery(), u"KEY `added` (`id` ASC,`a` ASC)");
  EXPECT_TRUE(later->MovesToFront(table_->Fields[2]->GetID()));
  AddIndex(*table_, u"held", 0, 0, 0, {{u"b"}, {u"id"}});
  EXPECT_EQ(later->BuildQuery(), u"KEY `added` (`a` ASC,`id` ASC)");
  EXPECT_FALSE(later->MovesToFront(table_->Fields[2]->GetID()));
  // A column that is not auto-increment never moves.
  EXPECT_FALSE(later->MovesToFront(table_->Fields[0]->GetID()));
}

TEST_F(IndexInfoTest, ClauseQuotesNamesAsTheFieldsHaveThem) {
  // The field carries the backquote before the clause is built. The clause doubles it, so
  // un`quoted comes out as `un``quoted`.
  table_->Fields[0]->SetName(u"un`quoted");
  EXPECT_EQ(AddIndex(*table_, u"k", 0, 0, 0, {{u"un`quoted"}})->BuildQuery(),
            u"KEY `k` (`un``quoted` ASC)");
}

TEST_F(IndexInfoTest, MissingFieldOrOwnerIsRefused) {
  // The first column resolves and the second does not. One column without a field is enough to
  // refuse the whole clause.
  CZelMySQLPHPIndexInfo* index = AddIndex(*table_, u"k", 0, 0, 0, {{u"a"}, {u"gone"}});
  EXPECT_EQ(ErrorOf([&] { index->BuildQuery(); }), kErrMemory);

  // Clone(0) gives an index that no table owns. Its column still refers to a field, but there is
  // no table to look the name up in.
  std::unique_ptr<CZelMySQLPHPIndexInfo> detached(
      AddIndex(*table_, u"k2", 0, 0, 0, {{u"a"}})->Clone(0));
  ASSERT_EQ(detached->GetTableInfo(), nullptr);
  EXPECT_EQ(ErrorOf([&] { detached->BuildQuery(); }), kErrMemory);

  // This index has no owner either, yet it has no column to look up, so the clause is built with
  // empty parentheses.
  CZelMySQLPHPIndexInfo empty(u"e", 0, 0, 0, u"");
  EXPECT_EQ(empty.BuildQuery(), u"KEY `e` ()");
}

TEST_F(IndexInfoTest, VerdictsInTheirOrder) {
  InDatabase();
  // 64 characters is the longest accepted name. One more n makes 65 and gives the length verdict.
  const ZelString name64(64, u'n');
  EXPECT_EQ(AddIndex(*table_, name64, 0, 0, 0, {{u"a"}})->GetCorrect(), teCorrect);
  EXPECT_EQ(AddIndex(*table_, name64 + u"n", 0, 0, 0, {{u"a"}})->GetCorrect(), teNameTooLong);

  // Field b stays in the table but is no longer selected. In the index over a and b, the selected
  // a does not make up for it.
  table_->Fields[1]->SetSelected(0);
  // The length check comes before the column check.
  EXPECT_EQ(AddIndex(*table_, name64 + u"n", 0, 0, 0, {{u"b"}})->GetCorrect(), teNameTooLong);
  EXPECT_EQ(AddIndex(*table_, u"k", 0, 0, 0, {{u"a"}, {u"b"}})->GetCorrect(),
            teIndexFieldNotSelected);
  // A column whose field is missing is passed over.
  EXPECT_EQ(AddIndex(*table_, u"k", 0, 0, 0, {{u"gone"}})->GetCorrect(), teCorrect);
  EXPECT_EQ(AddIndex(*table_, u"a:b", 0, 0, 0, {{u"a"}})->GetCorrect(), teInvalidSymbols);
}

TEST_F(IndexInfoTest, WithoutOwnerOrDatabaseTheSymbolsAreNotJudged) {
  CZelMySQLPHPIndexInfo* index = AddIndex(*table_, u"a:b", 0, 0, 0, {{u"a"}});
  EXPECT_EQ(index->GetCorrect(), teCorrect);  // the table has no database info
  // The clone has no table and so no way to a symbol set. The colon passes, just as it does for an
  // owned index whose table has no database.
  std::unique_ptr<CZelMySQLPHPIndexInfo> detached(index->Clone(0));
  EXPECT_EQ(detached->GetCorrect(), teCorrect);
}

TEST_F(IndexInfoTest, CopiesKeepFlagsColumnsAndComparison) {
  // The flags are primary key 0, unique 1 and full text 1. Column b has order 0 and sub part 5, so
  // a copy that lost a value would show it below.
  CZelMySQLPHPIndexInfo* index = AddIndex(*table_, u"k", 0, 1, 1, {{u"a"}, {u"b", 0, 5}});
  index->SetPacked(u"Packed");
  std::unique_ptr<CZelMySQLPHPIndexInfo> copy(index->Clone(1));
  EXPECT_EQ(copy->GetDBType(), kDBTypeMySQLPHP);
  EXPECT_EQ(copy->GetName(), u"k");
  EXPECT_EQ(copy->GetUnique(), 1);
  EXPECT_EQ(copy->GetFullText(), 1);
  EXPECT_EQ(copy->GetPacked(), u"Packed");
  ASSERT_EQ(copy->GetFieldCount(), 2);
  // The copy has column objects of its own. Shared ones would let a change or deletion in one
  // index reach the other.
  EXPECT_NE(copy->GetField(1), index->GetField(1));
  EXPECT_EQ(static_cast<CZelMySQLPHPIndexFieldInfo*>(copy->GetField(1))->GetSubPart(), 5);

  copy->SetTableInfo(table_.get());
  EXPECT_TRUE(*copy == *index);
  copy->SetPacked(u"packed");  // compared exactly
  EXPECT_TRUE(*copy != *index);
  copy->SetPacked(u"Packed");
  // Packed is equal again at this point, so the primary key flag alone makes the two differ.
  copy->SetPrimaryKey(1);
  EXPECT_FALSE(*copy == *index);
}

TEST(IndexFieldInfoTest, ComparesOrderNullableAndSubPartOnly) {
  // The two differ in their field IDs and still compare equal: order 1, nullable 0 and sub part 10
  // agree.
  CZelMySQLPHPIndexFieldInfo a(u"{id-a}", 1, 0, 10);
  CZelMySQLPHPIndexFieldInfo b(u"{id-b}", 1, 0, 10);
  EXPECT_TRUE(a == b);
  b.SetSubPart(0);
  EXPECT_TRUE(a != b);
  // Assigning a again takes back the previous change, so each check sees a single difference.
  b = a;
  b.SetOrder(0);
  EXPECT_FALSE(a == b);
  b = a;
  b.SetNULLable(1);
  EXPECT_FALSE(a == b);
  std::unique_ptr<CZelMySQLPHPIndexFieldInfo> clone(a.Clone());
  EXPECT_EQ(clone->GetFieldID(), u"{id-a}");
  EXPECT_EQ(clone->GetDBType(), kDBTypeMySQLPHP);
  EXPECT_TRUE(*clone == a);
}

}  // namespace
