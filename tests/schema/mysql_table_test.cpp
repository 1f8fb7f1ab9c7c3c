// The table object: ALTER TABLE statements, TRUNCATE, renames through the table set and the
// field object, and the description kept in step.
#include "schema/mysql_table.h"

#include <gtest/gtest.h>

#include <memory>

#include "schema/mysql_field.h"
#include "schema/mysql_foreign_key.h"
#include "schema/mysql_index.h"
#include "schema_test_util.h"

namespace {

using zel::test::AddField;
using zel::test::AddForeignKey;
using zel::test::AddIndex;
using zel::test::ErrorOf;
using zel::test::MakeField;
using zel::test::MakeTable;
using zel::test::OtherKind;
using zel::test::Wrapped;

// Tables p (id) and t (a INT NOT NULL, b VARCHAR(20) NULL) with indexes PRIMARY (a), b_k (b),
// b_u (unique b) and foreign keys fk1 (a to p.id) and fk2 (a to p.id), created through a table
// set; the table object is attached to t and everything after the mark is what a test wrote.
class TableTest : public zel::test::TableFixture {
 protected:
  // The parent is passed before t for two reasons: the keys of t need it to resolve their
  // references, and tests rely on it being Tables[0]. The order of the children matters as well,
  // because several tests address them by position, for example b_k as index 1 and fk2 as foreign
  // key 1.
  void Open(int backquotes = 1) {
    auto parent = MakeTable(u"p");
    AddField(*parent, u"id", u"int", 0);
    AddIndex(*parent, u"PRIMARY", 1, 0, 0, {{u"id"}});
    auto table = MakeTable(u"t");
    AddField(*table, u"a", u"int", 0);
    AddField(*table, u"b", u"varchar(20)", 1);
    AddIndex(*table, u"PRIMARY", 1, 0, 0, {{u"a"}});
    AddIndex(*table, u"b_k", 0, 0, 0, {{u"b"}});
    AddIndex(*table, u"b_u", 0, 1, 0, {{u"b"}});
    AddForeignKey(*table, u"fk1", *parent, {{u"a", u"id"}}, faCascade, faNoAction);
    AddForeignKey(*table, u"fk2", *parent, {{u"a", u"id"}}, faRestrict, faRestrict);
    OpenTables(backquotes, 0, u"t", parent, table);
  }
};

TEST_F(TableTest, CreateAttachesToTheExactName) {
  Open();
  EXPECT_EQ(table_.GetTableName(), u"t");
  EXPECT_EQ(table_.GetTableSet(), &tables_);
  EXPECT_EQ(table_.GetDatabaseConnection(), &connection_);
  EXPECT_EQ(table_.GetTableType(), u"MyISAM");
  CZelMySQLPHPTable other;
  // The name differs from t in case alone and must not match. The object is then attached to
  // nothing: its getters answer with null, 0, -1 or an empty name, while ClearAll, which would
  // have to write a statement, throws.
  other.Create(&tables_, u"T");
  EXPECT_EQ(other.GetTableInfo(), nullptr);
  EXPECT_EQ(other.GetFieldCount(), 0);
  EXPECT_EQ(other.GetFieldIndexByName(u"a"), -1);
  EXPECT_EQ(other.GetTableName(), u"");
  EXPECT_EQ(ErrorOf([&] { other.ClearAll(); }), kErrMemory);
  // The same object can be attached again, and the failed attempt before leaves no trace.
  other.Create(&tables_, u"p");
  EXPECT_EQ(other.GetTableName(), u"p");
}

TEST_F(TableTest, Lookups) {
  Open();
  EXPECT_EQ(table_.GetFieldCount(), 2);
  EXPECT_EQ(table_.GetIndexCount(), 3);
  EXPECT_EQ(table_.GetForeignKeyCount(), 2);
  EXPECT_EQ(table_.GetFieldName(1), u"b");
  // Position 2 is one past the last column and -1 lies before the first. Both give an empty name
  // and no error.
  EXPECT_EQ(table_.GetFieldName(2), u"");
  EXPECT_EQ(table_.GetFieldName(-1), u"");
  EXPECT_EQ(table_.GetIndexName(2), u"b_u");
  EXPECT_EQ(table_.GetForeignKeyName(1), u"fk2");
  EXPECT_EQ(table_.GetForeignKeyName(2), u"");
  EXPECT_EQ(table_.GetFieldIndexByName(u"b"), 1);
  EXPECT_EQ(table_.GetFieldIndexByName(u"B"), -1);  // letter case counts
  EXPECT_EQ(table_.GetIndexIndexByName(u"b_k"), 1);
  EXPECT_EQ(table_.GetIndexIndexByName(u"none"), -1);
}

TEST_F(TableTest, AddFieldLeavesTheBlanksOfEmptyParts) {
  Open();
  // The statement puts a blank before the default part and one before the extra part, even when
  // these are empty. Column c has neither and ends in two blanks, d has a default and ends in one,
  // and e has two blanks in front of AUTO_INCREMENT.
  EXPECT_EQ(table_.AddFieldEx(MakeField(u"c", u"int", 0).get(), 0), 1);
  // The default is escaped twice, first for SQL and then for the PHP string around it: it's
  // becomes 'it\'s' and then \'it\\\'s\'.
  EXPECT_EQ(table_.AddFieldEx(MakeField(u"d", u"varchar(10)", 1, u"", u"it's").get(), 1), 1);
  EXPECT_EQ(table_.AddFieldEx(MakeField(u"e", u"int", 0, u"auto_increment").get(), 0), 1);
  EXPECT_EQ(AfterMark(), Wrapped("ALTER TABLE `t` ADD COLUMN `c` INT NOT NULL  ;") +
                             Wrapped("ALTER TABLE `t` ADD COLUMN `d` VARCHAR(10) NULL "
                                     "DEFAULT \\'it\\\\\\'s\\' ;") +
                             Wrapped("ALTER TABLE `t` ADD COLUMN `e` INT NOT NULL  "
                                     "AUTO_INCREMENT;"));
  // The fields passed in were temporaries that are gone by now, so the entries checked here are
  // the table's own copies. The ASSERT protects the access to position 2.
  ASSERT_EQ(table_.GetFieldCount(), 5);
  EXPECT_EQ(Info().Fields[2]->GetName(), u"c");
  EXPECT_EQ(Info().Fields[2]->GetTableInfo(), &Info());
}

TEST_F(TableTest, AddIndexAndForeignKeyResolveThisTablesFields) {
  Open(0);
  // A new index of the host names t's field by ID but is attached to no table.
  auto index = std::make_unique<CZelMySQLPHPIndexInfo>(u"b_x", 0, 1, 0, u"");
  // The column is named by the ID of b, which can be resolved only through the table the index is
  // added to. The last argument is the prefix length, written as `b`(5).
  index->Columns.push_back(
      std::make_unique<CZelMySQLPHPIndexFieldInfo>(Info().Fields[1]->GetID(), 0, 1, 5));
  EXPECT_EQ(table_.AddIndexEx(index.get(), 1), 1);
  ASSERT_EQ(table_.GetIndexCount(), 4);
  EXPECT_EQ(Info().Indexes[3]->GetTableInfo(), &Info());
  EXPECT_NE(Info().Indexes[3].get(), index.get());

  // Open added p first, so it stands at position 0. Its ID and the ID of its only column are what
  // the key stores.
  const CZelTableInfo* parent = tables_.GetDatabaseInfo()->Tables[0].get();
  auto key = std::make_unique<CZelMySQLPHPForeignKeyInfo>();
  // No actions are set on this key, and the statement spells them out as NO ACTION for both delete
  // and update.
  key->SetName(u"fk3");
  key->SetRefTableID(parent->GetID());
  key->Columns.push_back(std::make_unique<CZelMySQLPHPForeignKeyFieldInfo>(
      Info().Fields[0]->GetID(), parent->Fields[0]->GetID()));
  EXPECT_EQ(table_.AddForeignKeyEx(key.get(), 0), 1);
  auto empty = std::make_unique<CZelMySQLPHPForeignKeyInfo>();  // no referenced table
  EXPECT_EQ(table_.AddForeignKeyEx(empty.get(), 0), 1);
  EXPECT_EQ(table_.GetForeignKeyCount(), 4);
  EXPECT_EQ(Info().ForeignKeys[2]->GetTableInfo(), &Info());

  // With the flag at 0 the table name is bare in the index statement, but the foreign key
  // statement has it in backquotes regardless.
  EXPECT_EQ(AfterMark(),
            Wrapped("ALTER TABLE t ADD UNIQUE KEY `b_x` (`b`(5) DESC);") +
                Wrapped("ALTER TABLE `t` ADD CONSTRAINT `fk3` FOREIGN KEY (`a`) REFERENCES `p` "
                        "(`id`) ON DELETE NO ACTION ON UPDATE NO ACTION") +
                Wrapped("ALTER TABLE `t` ADD "));
}

TEST_F(TableTest, AdditionsRefusedBeforeWriting) {
  Open();
  OtherKind<CZelMySQLPHPFieldInfo> field;
  OtherKind<CZelMySQLPHPIndexInfo> index;
  OtherKind<CZelMySQLPHPForeignKeyInfo> key;
  auto bad_column = std::make_unique<CZelMySQLPHPIndexInfo>(u"k", 0, 0, 0, u"");
  // The ID {x} belongs to no column of t, so the index is of the right kind but cannot be
  // resolved.
  bad_column->Columns.push_back(std::make_unique<CZelMySQLPHPIndexFieldInfo>(u"{x}", 1, 1, 0));
  EXPECT_EQ(ErrorOf([&] { table_.AddFieldEx(nullptr, 0); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { table_.AddIndexEx(nullptr, 0); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { table_.AddForeignKeyEx(nullptr, 0); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { table_.AddFieldEx(&field, 0); }), kErrWrongDatabaseType);
  EXPECT_EQ(ErrorOf([&] { table_.AddIndexEx(&index, 0); }), kErrWrongDatabaseType);
  EXPECT_EQ(ErrorOf([&] { table_.AddForeignKeyEx(&key, 0); }), kErrWrongDatabaseType);
  EXPECT_EQ(ErrorOf([&] { table_.AddIndexEx(bad_column.get(), 0); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { table_.AddField(u"a", u"b", u"c", 0); }), kErrUnsupported);
  // Unchanged counts and an empty text together show that a refusal leaves both the description
  // and the script untouched.
  EXPECT_EQ(table_.GetFieldCount(), 2);
  EXPECT_EQ(table_.GetIndexCount(), 3);
  EXPECT_EQ(AfterMark(), "");
}

TEST_F(TableTest, RemovalsByNameAndPosition) {
  Open(0);
  // Positions refer to the list at the time of the call. After this removal b_u moves from 2 to 1,
  // which is why it is dropped by name further down.
  EXPECT_EQ(table_.RemoveIndex(1, 0), 1);       // b_k
  EXPECT_EQ(table_.RemoveForeignKey(1, 0), 1);  // fk2
  // Index b_u still covers this column. Its entry is not removed along with the column, and the
  // next line can drop it by name.
  EXPECT_EQ(table_.RemoveField(u"b", 1), 1);
  EXPECT_EQ(table_.RemoveIndex(u"b_u", 0), 1);
  EXPECT_EQ(table_.RemoveForeignKey(u"fk1", 0), 1);
  EXPECT_EQ(table_.RemoveField(0, 0), 1);
  EXPECT_EQ(
      AfterMark(),
      Wrapped("ALTER TABLE t DROP INDEX b_k;") + Wrapped("ALTER TABLE t DROP FOREIGN KEY fk2;") +
          Wrapped("ALTER TABLE t DROP COLUMN b;") + Wrapped("ALTER TABLE t DROP INDEX b_u;") +
          Wrapped("ALTER TABLE t DROP FOREIGN KEY fk1;") + Wrapped("ALTER TABLE t DROP COLUMN a;"));
  EXPECT_EQ(table_.GetFieldCount(), 0);
  // Column a is gone as well, yet PRIMARY over it is still listed: removing a field does not touch
  // the index entries.
  ASSERT_EQ(table_.GetIndexCount(), 1);
  EXPECT_EQ(table_.GetIndexName(0), u"PRIMARY");
  EXPECT_EQ(table_.GetForeignKeyCount(), 0);
}

TEST_F(TableTest, RemovalsOfWhatIsNotThereAreRefused) {
  Open();
  // Unlike RemoveTable, which writes DROP TABLE IF EXISTS for any name, these calls need an entry
  // in the description. ALTER TABLE has no such clause in the statements written here.
  EXPECT_EQ(ErrorOf([&] { table_.RemoveField(u"x", 0); }), kErrDeleteFieldNotFound);
  // The table has two columns, so 2 is the first position past the end.
  EXPECT_EQ(ErrorOf([&] { table_.RemoveField(2, 0); }), kErrDeleteFieldNotFound);
  EXPECT_EQ(ErrorOf([&] { table_.RemoveIndex(u"B_K", 0); }), kErrDeleteIndexNotFound);
  EXPECT_EQ(ErrorOf([&] { table_.RemoveIndex(-1, 0); }), kErrDeleteIndexNotFound);
  EXPECT_EQ(ErrorOf([&] { table_.RemoveForeignKey(u"fk9", 0); }), kErrDeleteForeignKeyNotFound);
  EXPECT_EQ(ErrorOf([&] { table_.RemoveForeignKey(5, 0); }), kErrDeleteForeignKeyNotFound);
  EXPECT_EQ(ErrorOf([&] { table_.RenameField(u"x", u"y", 0); }), kErrRenameFieldNotFound);
  EXPECT_EQ(ErrorOf([&] { table_.RenameField(7, u"y", 0); }), kErrRenameFieldNotFound);
  EXPECT_EQ(AfterMark(), "");
}

TEST_F(TableTest, RenamesAndTruncation) {
  Open();
  // CHANGE COLUMN needs the complete definition next to the new name, so type and nullability are
  // repeated from the description. Leaving them out would not be a valid statement.
  EXPECT_EQ(table_.RenameField(u"a", u"aa", 0), 1);
  EXPECT_EQ(table_.RenameField(1, u"bb", 1), 1);
  EXPECT_EQ(table_.ClearAll(), 1);
  EXPECT_EQ(table_.SetTableName(u"t2"), 1);
  EXPECT_EQ(table_.GetTableName(), u"t2");
  // The object stays attached across the rename, so the second TRUNCATE already uses t2.
  EXPECT_EQ(table_.ClearAll(), 1);
  EXPECT_EQ(AfterMark(),
            Wrapped("ALTER TABLE `t` CHANGE COLUMN `a` `aa` INT NOT NULL  ;") +
                Wrapped("ALTER TABLE `t` CHANGE COLUMN `b` `bb` VARCHAR(20) NULL DEFAULT NULL ;") +
                Wrapped("TRUNCATE TABLE `t`;") + Wrapped("RENAME TABLE `t` TO `t2`;") +
                Wrapped("TRUNCATE TABLE `t2`;"));
  EXPECT_EQ(table_.GetFieldName(0), u"aa");
  EXPECT_EQ(table_.GetFieldName(1), u"bb");
  EXPECT_EQ(table_.GetIndexCount(), 3);  // truncation leaves the description as it was
}

TEST_F(TableTest, ObjectsBelongToTheTableAndCopiesStartWithoutThem) {
  Open();
  // The table owns the returned object and deletes it on the next GetField call, so first may be
  // used only up to that point.
  CZelField* first = table_.GetField(0);
  EXPECT_EQ(first->GetFieldName(), u"a");
  CZelField* second = table_.GetField(1);  // the first object is deleted
  EXPECT_EQ(second->GetFieldName(), u"b");
  // Index and foreign key objects are handed out in the same way, and the table remains their
  // owner.
  EXPECT_EQ(table_.GetIndex(2)->GetIndexName(), u"b_u");
  EXPECT_EQ(table_.GetForeignKey(1)->GetForeignKeyName(), u"fk2");
  // A bad position still returns an object, so the caller has to look at its field info to see
  // that it is not attached.
  EXPECT_EQ(table_.GetField(5)->GetFieldInfo(), nullptr);  // no such column: not attached

  CZelMySQLPHPTable copy(table_);
  // The copy points to the same description, but makes its own field object on the next line.
  // Sharing that object would have both tables delete it.
  EXPECT_EQ(copy.GetTableInfo(), table_.GetTableInfo());
  EXPECT_EQ(copy.GetField(0)->GetFieldName(), u"a");
  CZelMySQLPHPTable assigned;
  assigned = copy;
  EXPECT_EQ(assigned.GetTableName(), u"t");
  // Position 0 is PRIMARY, so the flag must be 1 when read through an object that the assigned
  // table created itself.
  EXPECT_EQ(assigned.GetIndex(0)->GetPrimaryKey(), 1);
}

}  // namespace
