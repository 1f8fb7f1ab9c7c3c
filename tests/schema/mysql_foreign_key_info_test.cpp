// The MySQL foreign key: its action words, its constraint clause and its verdicts.
#include "schema/mysql_foreign_key_info.h"

#include <gtest/gtest.h>

#include <memory>

#include "mysqltypes/mysql_database_info.h"
#include "schema_test_util.h"

namespace {

using zel::test::AddField;
using zel::test::AddForeignKey;
using zel::test::AddIndex;
using zel::test::MakeTable;

TEST(ForeignActionWordTest, EachActionHasItsWord) {
  EXPECT_EQ(zel::ForeignActionWord(faNoAction), u"NO ACTION");
  EXPECT_EQ(zel::ForeignActionWord(faRestrict), u"RESTRICT");
  EXPECT_EQ(zel::ForeignActionWord(faCascade), u"CASCADE");
  EXPECT_EQ(zel::ForeignActionWord(faSetNull), u"SET NULL");
  EXPECT_EQ(zel::ForeignActionWord(faSetDefault), u"SET DEFAULT");
  // Values outside the enumeration give an empty word instead of failing, and the clause tests
  // below count on that.
  EXPECT_EQ(zel::ForeignActionWord(static_cast<ForeignActions>(7)), u"");
  EXPECT_EQ(zel::ForeignActionWord(static_cast<ForeignActions>(-1)), u"");
}

// A database with parent (id INT, code VARCHAR(100) of length 100, note TEXT) indexed by a
// primary key on id and a unique key on code, and child (pid INT, pcode VARCHAR(100)).
class ForeignKeyInfoTest : public ::testing::Test {
 protected:
  // The order of these calls matters: later tests reach id and pid as Fields[0], the primary key
  // as Indexes[0] and code_u as Indexes[1].
  void SetUp() override {
    // A key name with one of these symbols is judged invalid; the tests use the colon, as in a:b.
    database_.SetGarbageSymbols(u"|'\"\\:/*<>");
    parent_ = Add(u"parent");
    AddField(*parent_, u"id", u"int", 0);
    // The length is set explicitly because an index prefix on this column is later compared with
    // it.
    AddField(*parent_, u"code", u"varchar(100)", 0)->SetLength(100);
    AddField(*parent_, u"note", u"text", 1);
    AddIndex(*parent_, u"PRIMARY", 1, 0, 0, {{u"id"}});
    AddIndex(*parent_, u"code_u", 0, 1, 0, {{u"code"}});
    child_ = Add(u"child");
    AddField(*child_, u"pid", u"int", 0);
    AddField(*child_, u"pcode", u"varchar(100)", 0);
  }
  // The database takes ownership, and the returned pointer is borrowed. It is read from
  // Tables.back() because the local pointer is empty after the move. It stays valid as more tables
  // are added, since the vector holds pointers and not the tables themselves.
  CZelMySQLPHPTableInfo* Add(const ZelString& name) {
    auto table = MakeTable(name);
    table->SetDatabaseInfo(&database_);
    database_.Tables.push_back(std::move(table));
    return static_cast<CZelMySQLPHPTableInfo*>(database_.Tables.back().get());
  }

  // Owns the tables that parent_ and child_ point to.
  CZelMySQLPHPDatabaseInfo database_;
  CZelMySQLPHPTableInfo* parent_ = nullptr;
  CZelMySQLPHPTableInfo* child_ = nullptr;
};

TEST_F(ForeignKeyInfoTest, ClauseNamesBothSidesAndTheActions) {
  EXPECT_EQ(AddForeignKey(*child_, u"fk", *parent_, {{u"pid", u"id"}}, faCascade, faNoAction)
                ->MySQLBuildQuery(),
            u"CONSTRAINT `fk` FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) "
            u"ON DELETE CASCADE ON UPDATE NO ACTION");
  // The backquote inside the name is doubled to keep the identifier intact, and the pairs keep
  // their order on both sides.
  EXPECT_EQ(AddForeignKey(*child_, u"f`k", *parent_, {{u"pid", u"id"}, {u"pcode", u"code"}},
                          faSetNull, faSetDefault)
                ->MySQLBuildQuery(),
            u"CONSTRAINT `f``k` FOREIGN KEY (`pid`,`pcode`) REFERENCES `parent` (`id`,`code`) "
            u"ON DELETE SET NULL ON UPDATE SET DEFAULT");
  // An empty pair list is no obstacle: the brackets stay empty. The unknown action adds nothing
  // after its keyword, so the text ends in a blank.
  EXPECT_EQ(AddForeignKey(*child_, u"fk", *parent_, {}, faRestrict, static_cast<ForeignActions>(7))
                ->MySQLBuildQuery(),
            u"CONSTRAINT `fk` FOREIGN KEY () REFERENCES `parent` () ON DELETE RESTRICT ON UPDATE ");
  // An unknown delete action leaves two blanks in the middle, one from each side of the empty
  // word.
  EXPECT_EQ(AddForeignKey(*child_, u"fk", *parent_, {{u"pid", u"id"}},
                          static_cast<ForeignActions>(7), faRestrict)
                ->MySQLBuildQuery(),
            u"CONSTRAINT `fk` FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) "
            u"ON DELETE  ON UPDATE RESTRICT");
}

TEST_F(ForeignKeyInfoTest, ClauseIsEmptyWhenSomethingIsMissing) {
  // A referenced field the referenced table lacks, even beside a good pair.
  EXPECT_EQ(AddForeignKey(*child_, u"fk", *parent_, {{u"pid", u"id"}, {u"pcode", u"gone"}},
                          faNoAction, faNoAction)
                ->MySQLBuildQuery(),
            u"");
  // A referencing field the table lacks.
  EXPECT_EQ(AddForeignKey(*child_, u"fk", *parent_, {{u"gone", u"id"}}, faNoAction, faNoAction)
                ->MySQLBuildQuery(),
            u"");
  // A missing pair.
  CZelMySQLPHPForeignKeyInfo* key =
      AddForeignKey(*child_, u"fk", *parent_, {{u"pid", u"id"}}, faNoAction, faNoAction);
  // One null entry empties the whole clause, though the pair before it is good.
  key->Columns.push_back(nullptr);
  EXPECT_EQ(key->MySQLBuildQuery(), u"");
  // The referenced table is not in the database.
  auto stranger = MakeTable(u"stranger");
  // The stranger never enters database_.Tables, so the referenced table cannot be found. The pair
  // list is empty on purpose: that alone still gives a clause, so it cannot be the cause here.
  EXPECT_EQ(AddForeignKey(*child_, u"fk", *stranger, {}, faNoAction, faNoAction)->MySQLBuildQuery(),
            u"");
  // No owner, and an owner without database info.
  std::unique_ptr<CZelMySQLPHPForeignKeyInfo> detached(
      AddForeignKey(*child_, u"fk", *parent_, {}, faNoAction, faNoAction)->Clone(0));
  // The copy does not inherit the owner, and without one there is no way to reach the tables.
  EXPECT_EQ(detached->GetTableInfo(), nullptr);
  EXPECT_EQ(detached->MySQLBuildQuery(), u"");
  // This table owns its key but was never given a database, unlike those made by Add.
  auto lonely = MakeTable(u"lonely");
  EXPECT_EQ(AddForeignKey(*lonely, u"fk", *parent_, {}, faNoAction, faNoAction)->MySQLBuildQuery(),
            u"");
}

TEST_F(ForeignKeyInfoTest, VerdictsInTheirOrder) {
  // Each call adds one more key to child_, and the earlier ones stay, so the verdicts below are
  // reached with other keys present, several of them under the same name.
  auto key = [&](const ZelString& name, std::vector<std::pair<ZelString, ZelString>> pairs) {
    return AddForeignKey(*child_, name, *parent_, pairs, faNoAction, faNoAction);
  };
  EXPECT_EQ(key(u"fk", {{u"pid", u"id"}})->GetCorrect(), teCorrect);
  // MySQL allows 64 characters in an identifier, so 65 is the first length that is too long.
  EXPECT_EQ(key(ZelString(65, u'k'), {{u"pid", u"id"}})->GetCorrect(), teNameTooLong);
  EXPECT_EQ(key(u"a:b", {{u"pid", u"id"}})->GetCorrect(), teInvalidSymbols);
  // The referenced column note is in no index.
  EXPECT_EQ(key(u"fk", {{u"pid", u"note"}})->GetCorrect(), teNoReferencedIndex);

  // Either end of a pair can cause this verdict, so first the child's pid and then the parent's id
  // is deselected. Each is selected again afterwards, or the next check would fail for the wrong
  // reason.
  child_->Fields[0]->SetSelected(0);
  EXPECT_EQ(key(u"fk", {{u"pid", u"id"}})->GetCorrect(), teForeignFieldNotSelected);
  child_->Fields[0]->SetSelected(1);
  parent_->Fields[0]->SetSelected(0);
  EXPECT_EQ(key(u"fk", {{u"pid", u"id"}})->GetCorrect(), teForeignFieldNotSelected);
  parent_->Fields[0]->SetSelected(1);

  // A referenced column only in an unselected index.
  parent_->Indexes[0]->SetSelected(0);
  // The primary key is the one index on id, so deselecting it leaves the column without a usable
  // index.
  EXPECT_EQ(key(u"fk", {{u"pid", u"id"}})->GetCorrect(), teNoReferencedIndex);
}

TEST_F(ForeignKeyInfoTest, PrefixOfAReferencedTextColumnMustBeWholeOrNone) {
  // This is the code column inside code_u. The cast gives access to the prefix length.
  auto* column = static_cast<CZelMySQLPHPIndexFieldInfo*>(parent_->Indexes[1]->GetField(0));
  CZelMySQLPHPForeignKeyInfo* key =
      AddForeignKey(*child_, u"fk", *parent_, {{u"pcode", u"code"}}, faNoAction, faNoAction);
  // A prefix of 10 covers part of a column of length 100, which is a mismatch. The next two steps
  // show the accepted values: 100 equals the column's length, and 0 means no prefix.
  column->SetSubPart(10);
  EXPECT_EQ(key->GetCorrect(), teSubPartMismatch);
  column->SetSubPart(100);
  EXPECT_EQ(key->GetCorrect(), teCorrect);
  column->SetSubPart(0);
  EXPECT_EQ(key->GetCorrect(), teCorrect);
  // Unselected indexes are judged too.
  column->SetSubPart(10);
  parent_->Indexes[1]->SetSelected(0);
  // A second, selected index without a prefix keeps the column indexed. Without it the verdict
  // would be teNoReferencedIndex, and the test could not show that the unselected code_u still
  // counts.
  AddIndex(*parent_, u"code_k", 0, 0, 0, {{u"code"}});
  EXPECT_EQ(key->GetCorrect(), teSubPartMismatch);
}

TEST_F(ForeignKeyInfoTest, SelfReferenceOnlyWhenSelected) {
  // The referenced column needs an index here too, so that the self reference is what remains to
  // be judged.
  AddIndex(*child_, u"PRIMARY", 1, 0, 0, {{u"pid"}});
  CZelMySQLPHPForeignKeyInfo* key =
      AddForeignKey(*child_, u"self", *child_, {{u"pid", u"pid"}}, faNoAction, faNoAction);
  EXPECT_EQ(key->GetCorrect(), teSelfReference);
  // The key still points at its own table, but deselecting it lifts the verdict.
  key->SetSelected(0);
  EXPECT_EQ(key->GetCorrect(), teCorrect);
}

TEST_F(ForeignKeyInfoTest, CycleThroughTheReferencedTable) {
  // The key added later refers to pid, so this index keeps that reference valid.
  AddIndex(*child_, u"PRIMARY", 1, 0, 0, {{u"pid"}});
  CZelMySQLPHPForeignKeyInfo* up =
      AddForeignKey(*child_, u"up", *parent_, {{u"pid", u"id"}}, faNoAction, faNoAction);
  EXPECT_EQ(up->GetCorrect(), teCorrect);
  AddForeignKey(*parent_, u"down", *child_, {{u"id", u"pid"}}, faNoAction, faNoAction);
  // The key itself has not changed since it was judged correct. The verdict is worked out on each
  // call from the keys of both tables, so adding a key elsewhere can change it: child leads to
  // parent, and parent now leads back to child.
  EXPECT_EQ(up->GetCorrect(), teForeignKeyCycle);
}

// Both keys carry two faults, a colon in the name and a reference to the unindexed note. With an
// owner and a database either one would be reported, so a correct verdict shows that the checks do
// not run without them.
TEST_F(ForeignKeyInfoTest, WithoutOwnerOrDatabaseEverythingIsCorrect) {
  std::unique_ptr<CZelMySQLPHPForeignKeyInfo> detached(
      AddForeignKey(*child_, u"a:b", *parent_, {{u"pid", u"note"}}, faNoAction, faNoAction)
          ->Clone(0));
  EXPECT_EQ(detached->GetCorrect(), teCorrect);
  auto lonely = MakeTable(u"lonely");
  AddField(*lonely, u"x", u"int", 0);
  EXPECT_EQ(AddForeignKey(*lonely, u"a:b", *parent_, {{u"x", u"note"}}, faNoAction, faNoAction)
                ->GetCorrect(),
            teCorrect);
}

TEST_F(ForeignKeyInfoTest, CopiesKeepActionsAndPairsAndNeverCompareEqual) {
  CZelMySQLPHPForeignKeyInfo* key =
      AddForeignKey(*child_, u"fk", *parent_, {{u"pid", u"id"}}, faCascade, faSetNull);
  std::unique_ptr<CZelMySQLPHPForeignKeyInfo> copy(key->Clone(1));
  EXPECT_EQ(copy->GetDBType(), kDBTypeMySQLPHP);
  EXPECT_EQ(copy->GetActionDelete(), faCascade);
  EXPECT_EQ(copy->GetActionUpdate(), faSetNull);
  EXPECT_EQ(copy->GetRefTableID(), parent_->GetID());
  ASSERT_EQ(copy->GetFieldCount(), 1);
  // The pairs are copied as new objects, so changing one in the copy leaves the original alone.
  EXPECT_NE(copy->GetForeignKeyFieldInfo(0), key->GetForeignKeyFieldInfo(0));
  // An index past the last pair gives null rather than an error.
  EXPECT_EQ(copy->GetForeignKeyFieldInfo(1), nullptr);
  EXPECT_FALSE(*copy == *key);
  // A key is unequal even to itself, so equality cannot be used to find a key in a list or to
  // detect changes.
  EXPECT_FALSE(*key == *key);
  EXPECT_TRUE(*key != *key);

  CZelMySQLPHPForeignKeyFieldInfo a(u"{1}", u"{2}");
  a.SetFieldName(u"pid");
  a.SetRefFieldName(u"id");
  std::unique_ptr<CZelMySQLPHPForeignKeyFieldInfo> b(a.Clone());
  EXPECT_EQ(b->GetFieldID(), u"{1}");
  EXPECT_EQ(b->GetRefFieldID(), u"{2}");
  EXPECT_EQ(b->GetDBType(), kDBTypeMySQLPHP);
  // Unlike whole keys, single pairs compare by content, and a differing referenced name is enough
  // to make them unequal.
  EXPECT_TRUE(a == *b);
  b->SetRefFieldName(u"code");
  EXPECT_TRUE(a != *b);
}

}  // namespace
