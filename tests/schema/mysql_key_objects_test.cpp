// The index and foreign-key objects: each setter drops the key and adds the changed one.
#include <gtest/gtest.h>

#include "schema/mysql_foreign_key.h"
#include "schema/mysql_index.h"
#include "schema_test_util.h"

namespace {

using zel::test::AddField;
using zel::test::AddForeignKey;
using zel::test::AddIndex;
using zel::test::ErrorOf;
using zel::test::MakeTable;
using zel::test::Wrapped;

// Tables p (id, code) and t (a, b VARCHAR(20)) with indexes PRIMARY (a), b_k (b(10) DESC)
// and foreign keys fk (a to p.id, on delete CASCADE) and fk_code (b to p.code).
class KeyObjectTest : public zel::test::TableFixture {
 protected:
  // The order of the calls fixes the positions that the tests use: PRIMARY is index 0 and b_k
  // index 1, fk is foreign key 0 and fk_code is 1. With backquotes 0 the statements around the
  // clauses use bare names.
  void Open(int backquotes = 1) {
    auto parent = MakeTable(u"p");
    AddField(*parent, u"id", u"int", 0);
    AddField(*parent, u"code", u"varchar(20)", 0);
    auto table = MakeTable(u"t");
    AddField(*table, u"a", u"int", 0);
    AddField(*table, u"b", u"varchar(20)", 1);
    AddIndex(*table, u"PRIMARY", 1, 0, 0, {{u"a"}});
    AddIndex(*table, u"b_k", 0, 0, 0, {{u"b", 0, 10}});
    AddForeignKey(*table, u"fk", *parent, {{u"a", u"id"}}, faCascade, faNoAction);
    AddForeignKey(*table, u"fk_code", *parent, {{u"b", u"code"}}, faNoAction, faNoAction);
    OpenTables(backquotes, 0, u"t", parent, table);
  }
};

TEST_F(KeyObjectTest, IndexGetters) {
  Open();
  CZelMySQLPHPIndex index;
  // Position 1 is b_k, so the values expected below are those that Open gave it: no flags, one
  // column, prefix length 10. Nullable 1 matches the nullable field b.
  index.Create(&table_, 1);
  EXPECT_EQ(index.GetIndexName(), u"b_k");
  EXPECT_EQ(index.GetPrimaryKey(), 0);
  EXPECT_EQ(index.GetUnique(), 0);
  EXPECT_EQ(index.GetFullText(), 0);
  EXPECT_EQ(index.GetPacked(), u"");
  EXPECT_EQ(index.GetFieldCount(), 1);
  EXPECT_EQ(index.GetSubPart(0), 10);
  EXPECT_EQ(index.GetNullable(0), 1);
  EXPECT_EQ(index.GetField(0)->GetFieldName(), u"b");
  EXPECT_EQ(index.GetTable(), &table_);
  EXPECT_EQ(index.GetTableSet(), &tables_);
  EXPECT_EQ(index.GetDatabaseConnection(), &connection_);
  // The index has one column, so 0 is its only valid position. One past the end, a negative one
  // and one far beyond are all refused with the same error.
  EXPECT_EQ(ErrorOf([&] { index.GetField(1); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { index.GetSubPart(-1); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { index.GetNullable(3); }), kErrMemory);
}

TEST_F(KeyObjectTest, IndexCreateByNameTakesTheLastMatch) {
  Open();
  // Now both indexes are called b_k, and the lookup by name has to choose between positions 0 and
  // 1.
  Info().Indexes[0]->SetName(u"b_k");
  CZelMySQLPHPIndex index;
  index.Create(&table_, u"b_k");
  EXPECT_EQ(index.GetIndexInfo(), Info().Indexes[1].get());
  // A name that is not found raises no error here and leaves the object on the index it already
  // had.
  index.Create(&table_, u"none");
  EXPECT_EQ(index.GetIndexInfo(), Info().Indexes[1].get());
}

TEST_F(KeyObjectTest, SetIndexNameDropsTheOldAndAddsTheNew) {
  // Without the backquote flag t and b_k stand bare in DROP INDEX and after ALTER TABLE, while the
  // key clause keeps its backquotes.
  Open(0);
  CZelMySQLPHPIndex index;
  index.Create(&table_, 1);
  EXPECT_EQ(index.SetIndexName(u"b_new", 1), 1);
  EXPECT_EQ(index.GetIndexName(), u"b_new");
  EXPECT_EQ(index.GetIndexInfo(), Info().Indexes[1].get());  // at the end of the list
  // -1 means not found: the old name is gone from the table info as well as from the script.
  EXPECT_EQ(table_.GetIndexIndexByName(u"b_k"), -1);
  EXPECT_EQ(AfterMark(), Wrapped("ALTER TABLE t DROP INDEX b_k;") +
                             Wrapped("ALTER TABLE t ADD KEY `b_new` (`b`(10) DESC);"));
}

TEST_F(KeyObjectTest, EveryIndexSetterRecreatesTheIndex) {
  Open();
  CZelMySQLPHPIndex index;
  index.Create(&table_, u"b_k");
  index.SetUnique(1, 1);
  index.SetFullText(1, 1);
  index.SetFullText(0, 1);
  index.SetSubPart(0, 0, 1);
  index.SetPacked(u"DEFAULT", 1);
  EXPECT_EQ(index.GetPacked(), u"DEFAULT");
  index.SetPrimaryKey(1, 0);
  EXPECT_EQ(index.GetIndexInfo(), nullptr);  // without reload the object is detached
  EXPECT_EQ(ErrorOf([&] { index.GetIndexName(); }), kErrMemory);
  const std::string drop = Wrapped("ALTER TABLE `t` DROP INDEX `b_k`;");
  EXPECT_EQ(AfterMark(),
            drop + Wrapped("ALTER TABLE `t` ADD UNIQUE KEY `b_k` (`b`(10) DESC);") + drop +
                Wrapped("ALTER TABLE `t` ADD FULLTEXT KEY `b_k` (`b`(10) DESC);") + drop +
                Wrapped("ALTER TABLE `t` ADD UNIQUE KEY `b_k` (`b`(10) DESC);") + drop +
                Wrapped("ALTER TABLE `t` ADD UNIQUE KEY `b_k` (`b` DESC);") + drop +
                Wrapped("ALTER TABLE `t` ADD UNIQUE KEY `b_k` (`b` DESC);") + drop +
                Wrapped("ALTER TABLE `t` ADD PRIMARY KEY (`b` DESC);"));
  ASSERT_EQ(table_.GetIndexCount(), 2);
  EXPECT_EQ(Info().Indexes[1]->GetPrimaryKey(), 1);
}

TEST_F(KeyObjectTest, IndexSetterRefusalsComeBeforeAnythingIsWritten) {
  Open();
  CZelMySQLPHPIndex index;
  index.Create(&table_, 1);
  // Position 5 is past the single column, so the setter stops before it drops anything.
  EXPECT_EQ(ErrorOf([&] { index.SetSubPart(5, 3, 0); }), kErrMemory);
  CZelMySQLPHPIndex other;
  other.Create(&table_, 1);
  // Both objects stand for b_k. The rename through `other` drops that index and adds a new one,
  // which leaves `index` with a name the table no longer has.
  other.SetIndexName(u"moved", 1);  // the first object's index is gone
  Mark();
  EXPECT_EQ(ErrorOf([&] { index.SetUnique(1, 0); }), kErrDeleteIndexNotFound);
  // A changed clause that cannot be built (its field is gone) writes no drop either.
  table_.GetTableInfo()->Fields[1]->SetID(u"{elsewhere}");
  // The index column finds its field by ID, so the changed ID breaks the link. The new clause must
  // be built before the drop is written, or the script would lose the index with nothing to
  // replace it.
  EXPECT_EQ(ErrorOf([&] { other.SetUnique(1, 0); }), kErrMemory);
  EXPECT_EQ(table_.GetIndexIndexByName(u"moved"), 1);
  CZelMySQLPHPIndex detached;
  // This object was not opened with Create, so it has no index to change.
  EXPECT_EQ(ErrorOf([&] { detached.SetUnique(1, 0); }), kErrMemory);
  EXPECT_EQ(AfterMark(), "");
}

TEST_F(KeyObjectTest, ForeignKeyGetters) {
  Open();
  CZelMySQLPHPForeignKey key;
  key.Create(&table_, 0);
  EXPECT_EQ(key.GetForeignKeyName(), u"fk");
  EXPECT_EQ(key.GetActionDelete(), faCascade);
  EXPECT_EQ(key.GetActionUpdate(), faNoAction);
  EXPECT_EQ(key.GetFieldCount(), 1);
  EXPECT_NE(key.GetForeignKeyFieldInfo(0), nullptr);
  // A position past the end gives null here, where the index getters raise an error.
  EXPECT_EQ(key.GetForeignKeyFieldInfo(1), nullptr);
  EXPECT_EQ(key.GetTable(), &table_);
  EXPECT_EQ(key.GetTableSet(), &tables_);
  EXPECT_EQ(key.GetDatabaseConnection(), &connection_);
}

TEST_F(KeyObjectTest, ForeignKeyCreateByNameTakesTheFirstMatch) {
  Open();
  // Both keys are now called fk. The first one is taken, while the same lookup for indexes takes
  // the last.
  Info().ForeignKeys[1]->SetName(u"fk");
  CZelMySQLPHPForeignKey key;
  key.Create(&table_, u"fk");
  EXPECT_EQ(key.GetForeignKeyInfo(), Info().ForeignKeys[0].get());
}

TEST_F(KeyObjectTest, EveryForeignKeySetterRecreatesTheKey) {
  Open(0);
  CZelMySQLPHPForeignKey key;
  key.Create(&table_, 0);
  key.SetActionUpdate(faSetNull, 1);
  key.SetActionDelete(faRestrict, 1);
  key.SetForeignKeyName(u"fk_a", 1);
  EXPECT_EQ(key.GetForeignKeyName(), u"fk_a");
  EXPECT_EQ(key.GetForeignKeyInfo(), Info().ForeignKeys[1].get());
  key.SetActionUpdate(faCascade, 0);
  EXPECT_EQ(key.GetForeignKeyInfo(), nullptr);
  const std::string clause =
      "CONSTRAINT `%` FOREIGN KEY (`a`) REFERENCES `p` (`id`) ON DELETE % ON UPDATE %";
  auto add = [&](const char* name, const char* on_delete, const char* on_update) {
    std::string text = clause;
    for (const char* part : {name, on_delete, on_update}) text.replace(text.find('%'), 1, part);
    return Wrapped("ALTER TABLE `t` ADD " + text);
  };
  EXPECT_EQ(
      AfterMark(),
      Wrapped("ALTER TABLE t DROP FOREIGN KEY fk;") + add("fk", "CASCADE", "SET NULL") +
          Wrapped("ALTER TABLE t DROP FOREIGN KEY fk;") + add("fk", "RESTRICT", "SET NULL") +
          Wrapped("ALTER TABLE t DROP FOREIGN KEY fk;") + add("fk_a", "RESTRICT", "SET NULL") +
          Wrapped("ALTER TABLE t DROP FOREIGN KEY fk_a;") + add("fk_a", "RESTRICT", "CASCADE"));
}

TEST_F(KeyObjectTest, ForeignKeySetterOfAKeyNoLongerThereIsRefused) {
  Open();
  CZelMySQLPHPForeignKey key;
  key.Create(&table_, 1);
  table_.RemoveForeignKey(u"fk_code", 0);
  CZelMySQLPHPForeignKey renamed;
  renamed.Create(&table_, 0);
  CZelMySQLPHPForeignKey other;
  other.Create(&table_, 0);
  other.SetForeignKeyName(u"fk_other", 1);
  Mark();
  EXPECT_EQ(ErrorOf([&] { key.SetActionDelete(faCascade, 0); }), kErrDeleteForeignKeyNotFound);
  EXPECT_EQ(ErrorOf([&] { renamed.SetActionDelete(faCascade, 0); }), kErrDeleteForeignKeyNotFound);
  CZelMySQLPHPForeignKey detached;
  EXPECT_EQ(ErrorOf([&] { detached.SetForeignKeyName(u"x", 0); }), kErrMemory);
  EXPECT_EQ(AfterMark(), "");
}

}  // namespace
