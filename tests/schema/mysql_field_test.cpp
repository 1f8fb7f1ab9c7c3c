// The field object: each setter restates the whole column with ALTER TABLE ... CHANGE COLUMN
// and then updates the column's description.
#include "schema/mysql_field.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/variant.h"
#include "schema_test_util.h"

namespace {

using zel::test::AddField;
using zel::test::AddIndex;
using zel::test::ErrorOf;
using zel::test::MakeField;
using zel::test::MakeTable;
using zel::test::OtherKind;
using zel::test::Wrapped;

// Table t with a (INT NOT NULL), c (VARCHAR(20) NOT NULL, NULL default), u (INT(11) UNSIGNED
// AUTO_INCREMENT) and e (ENUM('x','y') NULL, default 'x'), and an index b_k on c.
class FieldTest : public zel::test::ScriptFixture {
 protected:
  // Hides the fixture's Open and calls it first, because the table set needs the connection. Mark
  // comes last so that AfterMark returns only what a test itself causes, not the creation of the
  // table. With backquotes 1 names are written as `t`, with 0 as t.
  void Open(int backquotes = 1) {
    ScriptFixture::Open(backquotes);
    tables_.Create(&connection_);
    auto table = MakeTable(u"t");
    AddField(*table, u"a", u"int", 0);
    AddField(*table, u"c", u"varchar(20)", 0);
    AddField(*table, u"u", u"int(11) unsigned", 0, u"auto_increment");
    AddField(*table, u"e", u"enum('x','y')", 1, u"", u"x");
    AddIndex(*table, u"c_k", 0, 0, 0, {{u"c"}});
    tables_.AddTableEx(table.get(), 0);
    table_.Create(&tables_, u"t");
    Mark();
  }
  // There is one shared field_, and each call attaches it anew. A reference kept from an earlier
  // call therefore speaks for the latest position.
  CZelMySQLPHPField& Field(int position) {
    field_.Create(&table_, position);
    return field_;
  }
  // Reads the table's description directly, so a test sees what a setter stored there and not just
  // what the field object reports. The cast is unchecked and relies on the table holding MySQL
  // fields.
  CZelMySQLPHPFieldInfo& Info(int position) {
    return static_cast<CZelMySQLPHPFieldInfo&>(*table_.GetTableInfo()->Fields[position]);
  }

  CZelMySQLPHPTableSet tables_;
  CZelMySQLPHPTable table_;
  CZelMySQLPHPField field_;
};

// The column was declared in lower case, yet type, modifiers and extra come back in upper case.
// The checks on u must precede Field(3), which moves the same object to e.
TEST_F(FieldTest, GettersReadTheDescription) {
  Open();
  CZelMySQLPHPField& field = Field(2);
  EXPECT_EQ(field.GetFieldName(), u"u");
  EXPECT_EQ(field.GetSQLType(), u"INT");
  EXPECT_EQ(field.GetSQLLength(), 11);
  EXPECT_EQ(field.GetSQLScale(), 0);
  EXPECT_EQ(field.GetSQLTypeString(), u"INT(11) UNSIGNED");
  EXPECT_EQ(field.GetSQLTypeModifiers(), u"UNSIGNED");
  EXPECT_EQ(field.GetExtra(), u"AUTO_INCREMENT");
  EXPECT_EQ(field.GetAutoIncrement(), 1);
  EXPECT_EQ(field.GetUnsigned(), 1);
  EXPECT_EQ(field.GetNullable(), 0);
  EXPECT_EQ(Field(3).GetSQLTypeValues(), u"'x','y'");
  EXPECT_EQ(Field(3).GetDefault()->GetWString(), u"x");
  EXPECT_EQ(field.GetTable(), &table_);
  EXPECT_EQ(field.GetTableSet(), &tables_);
  EXPECT_EQ(field.GetDatabaseConnection(), &connection_);
  EXPECT_EQ(field.ReservedText(), u"");
  EXPECT_EQ(field.ReservedSetText(u"x"), 1);
}

// CHANGE COLUMN replaces the whole definition, so the type and NOT NULL are repeated although only
// the name changes. The two blanks before the semicolon surround an empty default.
TEST_F(FieldTest, SetFieldNameRestatesTheColumn) {
  Open();
  EXPECT_EQ(Field(0).SetFieldName(u"b", 0), 1);
  EXPECT_EQ(AfterMark(), Wrapped("ALTER TABLE `t` CHANGE COLUMN `a` `b` INT NOT NULL  ;"));
  EXPECT_EQ(Info(0).GetName(), u"b");
}

// The column has a NULL default, which is written only while the column accepts NULL; under NOT
// NULL the default part stays empty.
TEST_F(FieldTest, SetNullableWritesTheDefaultThatFollows) {
  Open(0);
  EXPECT_EQ(Field(1).SetNullable(1, 0), 1);
  EXPECT_EQ(Info(1).GetNULLable(), 1);
  EXPECT_EQ(Field(1).SetNullable(0, 0), 1);
  EXPECT_EQ(Info(1).GetNULLable(), 0);
  EXPECT_EQ(AfterMark(),
            Wrapped("ALTER TABLE t CHANGE COLUMN c c VARCHAR(20) NULL DEFAULT NULL ;") +
                Wrapped("ALTER TABLE t CHANGE COLUMN c c VARCHAR(20) NOT NULL  ;"));
}

TEST_F(FieldTest, SetDefaultTakesTheValueOver) {
  Open();
  const CZelVariant value(u"it's", dtString);
  EXPECT_EQ(Field(1).SetDefault(&value, 0), 1);
  EXPECT_EQ(Info(1).GetDefault()->GetWString(), u"it's");
  EXPECT_EQ(Field(3).SetDefault(nullptr, 0), 1);
  EXPECT_EQ(Info(3).GetDefault()->IsNull(), 1);
  const CZelVariant seven(7, dtNumber);
  EXPECT_EQ(Field(0).SetDefault(&seven, 0), 1);
  // Two levels of escaping meet here. The value it's becomes 'it\'s' in the statement, and the
  // wrapper then escapes each quote and backslash again, giving \'it\\\'s\'. The description keeps
  // the plain value. A null pointer sets the default to NULL, and a number is written without
  // quotes.
  EXPECT_EQ(AfterMark(),
            Wrapped("ALTER TABLE `t` CHANGE COLUMN `c` `c` VARCHAR(20) NOT NULL DEFAULT "
                    "\\'it\\\\\\'s\\' ;") +
                Wrapped("ALTER TABLE `t` CHANGE COLUMN `e` `e` ENUM(\\'x\\',\\'y\\') NULL "
                        "DEFAULT NULL ;") +
                Wrapped("ALTER TABLE `t` CHANGE COLUMN `a` `a` INT NOT NULL DEFAULT 7 ;"));
}

TEST_F(FieldTest, TypeAndLengthChanges) {
  Open();
  EXPECT_EQ(Field(1).SetSQLLength(50, 0, 0), 1);
  EXPECT_EQ(Info(1).GetSQLLength(), 50);
  // The synonym numeric is stored and written as DECIMAL, with length 10 and scale 2.
  EXPECT_EQ(Field(0).SetSQLType(u"numeric", 10, 2, 0), 1);
  EXPECT_EQ(Info(0).GetSQLType(), u"DECIMAL");
  EXPECT_EQ(Info(0).GetSQLScale(), 2);
  EXPECT_EQ(AfterMark(),
            Wrapped("ALTER TABLE `t` CHANGE COLUMN `c` `c` VARCHAR(50) NOT NULL  ;") +
                Wrapped("ALTER TABLE `t` CHANGE COLUMN `a` `a` DECIMAL(10,2) NOT NULL  ;"));
}

TEST_F(FieldTest, ReloadAttachesToThePositionAgain) {
  Open();
  CZelMySQLPHPField& field = Field(0);
  CZelFieldInfo* before = field.GetFieldInfo();
  field.SetFieldName(u"x", 0);
  EXPECT_EQ(field.GetFieldInfo(), before);
  table_.GetTableInfo()->Fields[0]->SetName(u"y");  // the description moved on meanwhile
  table_.RemoveField(u"y", 0);
  // Removing the first column moves c from position 1 to 0. The field object must be attached
  // again, because the description it pointed to has left the table.
  field.Create(&table_, 0);
  EXPECT_NE(field.GetFieldInfo(), nullptr);
  EXPECT_EQ(field.GetFieldName(), u"c");
  field.SetFieldName(u"c2", 1);
  EXPECT_EQ(field.GetFieldName(), u"c2");
  // After a change with the last argument 1, the object must point to the description now in the
  // table; comparing names alone would miss a stale pointer.
  EXPECT_EQ(field.GetFieldInfo(), table_.GetTableInfo()->Fields[0].get());
}

TEST_F(FieldTest, CreateByNameTakesTheLastMatch) {
  Open();
  // Now positions 0 and 3 are both named a, and the lookup has to settle on 3.
  table_.GetTableInfo()->Fields[3]->SetName(u"a");
  field_.Create(&table_, u"a");
  EXPECT_EQ(field_.GetFieldInfo(), table_.GetTableInfo()->Fields[3].get());
  field_.Create(&table_, u"none");  // no match: stays
  EXPECT_EQ(field_.GetFieldInfo(), table_.GetTableInfo()->Fields[3].get());
}

TEST_F(FieldTest, SetFieldInfoKeepsTheIdentitySoKeysStayLinked) {
  Open();
  auto replacement = MakeField(u"code", u"char(8)", 1, u"", u"none");
  // Copied before the call, so the comparison below is with the ID from before the replacement.
  const ZelString id = Info(1).GetID();
  EXPECT_EQ(Field(1).SetFieldInfo(replacement.get(), 0), 1);
  EXPECT_EQ(Info(1).GetName(), u"code");
  EXPECT_EQ(Info(1).GetSQLType(), u"CHAR");
  EXPECT_EQ(Info(1).GetID(), id);
  EXPECT_EQ(Info(1).GetTableInfo(), table_.GetTableInfo());
  // The index names the column by its ID, so it follows the rename.
  EXPECT_EQ(static_cast<CZelMySQLPHPIndexInfo&>(*table_.GetTableInfo()->Indexes[0]).BuildQuery(),
            u"KEY `c_k` (`code` ASC)");
  // Its own description handed back restates the column unchanged.
  EXPECT_EQ(Field(1).SetFieldInfo(&Info(1), 0), 1);
  EXPECT_EQ(AfterMark(),
            Wrapped("ALTER TABLE `t` CHANGE COLUMN `c` `code` CHAR(8) NULL DEFAULT \\'none\\' ;") +
                Wrapped("ALTER TABLE `t` CHANGE COLUMN `code` `code` CHAR(8) NULL DEFAULT "
                        "\\'none\\' ;"));
}

TEST_F(FieldTest, RefusalsComeBeforeAnythingIsWritten) {
  Open();
  OtherKind<CZelMySQLPHPFieldInfo> other;
  EXPECT_EQ(ErrorOf([&] { Field(0).SetFieldInfo(&other, 0); }), kErrWrongDatabaseType);
  EXPECT_EQ(ErrorOf([&] { Field(0).SetFieldInfo(nullptr, 0); }), kErrMemory);
  CZelMySQLPHPField detached;
  EXPECT_EQ(ErrorOf([&] { detached.GetFieldName(); }), kErrMemory);
  EXPECT_EQ(ErrorOf([&] { detached.SetNullable(1, 0); }), kErrMemory);
  // Unlike the name getter and the setters, GetFieldInfo reports a detached object with null
  // instead of an error.
  EXPECT_EQ(detached.GetFieldInfo(), nullptr);
  // An empty script shows that each refusal came before any statement was written.
  EXPECT_EQ(AfterMark(), "");
}

}  // namespace
