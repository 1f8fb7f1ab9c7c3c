/*
 * Checks the step from a conversion plan to the tree of info objects that describes the MySQL
 * database, and the checks made on that tree. The fixture's Build turns SQL into an SQLite file,
 * the file into a plan and the plan into a ZelTargetDatabase. Tests then read the infos directly,
 * or change them and call ReplaceUnfitNames or JudgeTarget, which return errors and put warnings
 * into a vector the caller passes. Infos refer to each other by ID, and positions such as
 * Fields[1] follow the order of the SQL.
 */
#include "host/plan/target_database.h"

#include <gtest/gtest.h>

#include "host/plan/object_what.h"
#include "host/plan/target_verdicts.h"
#include "host/plan/unfit_names.h"
#include "host_test_util.h"
#include "mysqltypes/mysql_field_info.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index_field_info.h"
#include "schema/mysql_index_info.h"

namespace {

using zeltest::TempDir;

// GoogleTest makes a new fixture for each test, so the folder and the plan are not shared between
// tests. Build uses one fixed path, and each test calls it once.
class TargetDatabaseTest : public testing::Test {
 protected:
  ZelTargetDatabase Build(const std::string& sql) {
    std::string path = dir_.Path("source.db");
    zeltest::MakeDatabase(path, sql);
    CZelSQLiteSource source(path);
    plan_ = PlanConversion(source, ZelPlanOptions{});
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns one. After a plan with errors the test therefore goes on.
    EXPECT_TRUE(plan_.errors.empty());
    ZelTargetOptions options;
    options.database = "shop";
    return BuildTargetDatabase(plan_, options);
  }

  TempDir dir_;
  // A member and not a local of Build, so that the plan lives as long as the test that uses the
  // target made from it.
  ZelConversionPlan plan_;
};

TEST_F(TargetDatabaseTest, MakesTheInfosOfThePlan) {
  ZelTargetDatabase target = Build(
      "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL DEFAULT 'x',"
      " joined DATETIME DEFAULT CURRENT_TIMESTAMP);"
      "CREATE TABLE person (id INTEGER PRIMARY KEY, boss INTEGER REFERENCES person (id),"
      " customer INTEGER REFERENCES customer (id) ON DELETE CASCADE);"
      "CREATE INDEX person_boss ON person (boss DESC);"
      "CREATE VIEW names AS SELECT name FROM customer;"
      "INSERT INTO customer VALUES (1, 'Ada', '2024-01-02 03:04:05');");
  CZelMySQLPHPDatabaseInfo& database = *target.database;
  EXPECT_EQ(database.GetName(), u"shop");
  EXPECT_EQ(database.GetGarbageReplace(), u"_");
  EXPECT_EQ(database.GetAutoStructureUpdate(), 1);
  ASSERT_EQ(target.tables.size(), 2u);
  ASSERT_EQ(database.Tables.size(), 2u);

  const CZelMySQLPHPTableInfo& customer = *target.tables[0];
  EXPECT_EQ(customer.GetName(), u"customer");
  EXPECT_EQ(customer.GetSrcName(), u"customer");
  EXPECT_EQ(customer.GetTableType(), u"InnoDB");
  EXPECT_EQ(customer.GetCharSet(), u"utf8mb4");
  EXPECT_EQ(customer.GetDatabaseInfo(), &database);
  ASSERT_EQ(customer.Fields.size(), 3u);
  // Fields holds pointers to a base class; the cast reaches the MySQL members such as
  // BuildTypeString. It is not checked at run time, so it relies on the builder having made
  // CZelMySQLPHPFieldInfo objects.
  auto& id = static_cast<const CZelMySQLPHPFieldInfo&>(*customer.Fields[0]);
  EXPECT_EQ(id.BuildTypeString(), u"BIGINT");
  EXPECT_TRUE(id.GetAutoIncrement());
  EXPECT_FALSE(id.GetNULLable());
  EXPECT_EQ(id.GetTableInfo(), &customer);
  auto& name = static_cast<const CZelMySQLPHPFieldInfo&>(*customer.Fields[1]);
  EXPECT_EQ(name.BuildTypeString(), u"VARCHAR(40)");
  EXPECT_EQ(name.GetDefault()->GetWString(), u"x");
  auto& joined = static_cast<const CZelMySQLPHPFieldInfo&>(*customer.Fields[2]);
  EXPECT_EQ(joined.BuildTypeString(), u"DATETIME");
  // CURRENT_TIMESTAMP must arrive as a default of its own kind, not as a text like the 'x' of the
  // column before.
  EXPECT_TRUE(joined.IsCurrentTimestampDefault());
  ASSERT_EQ(customer.Indexes.size(), 1u);
  EXPECT_TRUE(customer.Indexes[0]->GetPrimaryKey());
  EXPECT_EQ(customer.Indexes[0]->GetName(), u"PRIMARY");
  ASSERT_EQ(customer.Indexes[0]->Columns.size(), 1u);
  // An index column names its field by ID, not by name or pointer, so the IDs have to agree across
  // the tree.
  EXPECT_EQ(customer.Indexes[0]->Columns[0]->GetFieldID(), id.GetID());

  const CZelMySQLPHPTableInfo& person = *target.tables[1];
  // The primary key and person_boss: the two foreign keys add no index infos of their own.
  ASSERT_EQ(person.Indexes.size(), 2u);
  auto& boss_index = static_cast<const CZelMySQLPHPIndexInfo&>(*person.Indexes[1]);
  EXPECT_EQ(boss_index.GetName(), u"person_boss");
  // The order 0 is what the DESC of person_boss becomes.
  EXPECT_EQ(static_cast<const CZelMySQLPHPIndexFieldInfo&>(*boss_index.Columns[0]).GetOrder(), 0);
  ASSERT_EQ(person.ForeignKeys.size(), 2u);
  // SQLite lists a table's foreign keys last first; each keeps the number of its declaration.
  std::set<ZelString> names;
  // The loop does not depend on the order of the keys: it tells them apart by the table they refer
  // to and collects their names in a set.
  for (const auto& key : person.ForeignKeys) {
    names.insert(key->GetName());
    EXPECT_EQ(key->GetTableInfo(), &person);
    const bool self = key->GetRefTableName() == u"person";
    // The key from person to itself is among the deferred keys, while the one to customer, a table
    // that comes earlier, is not.
    EXPECT_EQ(target.deferred_keys.count(key->GetID()), self ? 1u : 0u);
    EXPECT_EQ(key->GetRefTableID(), self ? person.GetID() : customer.GetID());
    ASSERT_EQ(key->Columns.size(), 1u);
    // Fields[1] is "boss" and Fields[2] is "customer", the columns that hold the two references.
    EXPECT_EQ(key->Columns[0]->GetFieldID(), person.Fields[self ? 1 : 2]->GetID());
    EXPECT_EQ(key->Columns[0]->GetRefFieldID(), (self ? person : customer).Fields[0]->GetID());
    if (!self) {
      EXPECT_EQ(key->GetActionDelete(), faCascade);
    }
  }
  EXPECT_EQ(names, (std::set<ZelString>{u"person_ibfk_1", u"person_ibfk_2"}));

  ASSERT_EQ(target.views.size(), 1u);
  EXPECT_EQ(target.views[0]->GetName(), u"names");
  EXPECT_EQ(target.views[0]->GetDatabaseInfo(), &database);
  EXPECT_NE(target.views[0]->GetSQL().find(u"SELECT name FROM customer"), ZelString::npos);

  std::vector<std::string> warnings;
  // A plan taken over unchanged gives neither errors nor warnings; later tests change the infos to
  // get some.
  EXPECT_TRUE(JudgeTarget(target, warnings).empty());
  EXPECT_TRUE(warnings.empty());
}

TEST_F(TargetDatabaseTest, ForeignKeyNamesFitAndStayUnique) {
  // With its last letter a table name has 63 characters, and "_ibfk_1" would make it 70, beyond
  // the 64 that MySQL allows. Cut to 57 characters it fits exactly: 57 + 7 = 64.
  std::string long_name(62, 'a');
  ZelTargetDatabase target = Build(
      "CREATE TABLE p (id INTEGER PRIMARY KEY);"
      "CREATE TABLE " +
      long_name +
      "x (p INTEGER REFERENCES p (id));"
      "CREATE TABLE " +
      long_name + "y (p INTEGER REFERENCES p (id));");
  ZelString first = target.tables[1]->ForeignKeys[0]->GetName();
  ZelString second = target.tables[2]->ForeignKeys[0]->GetName();
  EXPECT_EQ(first, zel::FromUtf8(std::string(57, 'a') + "_ibfk_1"));
  // The names of both tables are the same once cut, so the second key takes the next number
  // although it is the first of its own table. MySQL wants the names of foreign keys unique within
  // a database.
  EXPECT_EQ(second, zel::FromUtf8(std::string(57, 'a') + "_ibfk_2"));
}

TEST_F(TargetDatabaseTest, ReplacesCharactersThatNamesCannotHold) {
  ZelTargetDatabase target =
      Build("CREATE TABLE \"a/b\" (\"price/unit\" INTEGER, \"x:y\" INTEGER, x_y INTEGER);");
  std::vector<std::string> warnings;
  // Changes the names inside the target, so the checks below read the infos after this call.
  std::vector<std::string> errors = ReplaceUnfitNames(target, warnings);
  EXPECT_EQ(target.tables[0]->GetName(), u"a_b");
  // The source name keeps the SQLite spelling; only the name to be written changes.
  EXPECT_EQ(target.tables[0]->GetSrcName(), u"a/b");
  EXPECT_EQ(target.tables[0]->Fields[0]->GetName(), u"price_unit");
  // One each for the table, "price/unit" and "x:y"; "x_y" needs no change and gives none.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0],
            "The table \"a/b\" is written as \"a_b\": names in these scripts cannot hold any of "
            "the characters |'\"\\:/*<>.");
  // The replacement itself makes this clash: "x:y" becomes "x_y", which the third column already
  // has. The message uses the source names, by which the two can still be told apart.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "The column \"x:y\" of the table \"a/b\" and the column \"x_y\" of the "
                        "table \"a/b\" are both written as \"x_y\"."}));
}

// Names that differ in letter case only are one for MySQL, beyond ASCII and Latin-1 too; tables
// and views are judged so as well, whatever the server's lower_case_table_names.
TEST_F(TargetDatabaseTest, NamesThatTheServerTakesAsOneAreErrors) {
  // SQLite folds only ASCII letters in names, so it accepts these pairs. The literals are split
  // after some escapes because a following "a" or "A" is a hexadecimal digit and would be read as
  // part of the escape.
  ZelTargetDatabase target = Build(
      "CREATE TABLE t (\"\xCE\xA3x\" INTEGER, \"\xCF\x83x\" INTEGER, \"\xD0\x96"
      "a\" INTEGER);"
      "CREATE INDEX \"\xD0\xB6"
      "a\" ON t (\"\xD0\x96"
      "a\");"
      "CREATE INDEX \"\xD0\x96"
      "A\" ON t (\"\xCE\xA3x\");"
      "CREATE TABLE \"\xC3\x84pfel\" (a INTEGER);"
      "CREATE INDEX \"Primary\" ON \"\xC3\x84pfel\" (a);"
      "CREATE VIEW \"\xC3\xA4PFEL\" AS SELECT 1;");
  std::vector<std::string> warnings;
  std::vector<std::string> errors = ReplaceUnfitNames(target, warnings);
  // Nothing is replaced here, so the sentences give both spellings instead of one common name. The
  // errors come in a fixed order: columns, indexes, the reserved name, then tables and views.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "The column \"\xCE\xA3x\" of the table \"t\" and the column \"\xCF\x83x\" "
                        "of the table \"t\" are written as \"\xCE\xA3x\" and \"\xCF\x83x\", which "
                        "MySQL takes as one name: it compares names without letter case.",
                        "The index \"\xD0\xB6"
                        "a\" of the table \"t\" and the index \"\xD0\x96"
                        "A\" "
                        "of the table \"t\" are written as \"\xD0\xB6"
                        "a\" and \"\xD0\x96"
                        "A\", which "
                        "MySQL takes as one name: it compares names without letter case.",
                        "The index \"Primary\" of the table \"\xC3\x84pfel\" is written as "
                        "\"Primary\", the name MySQL keeps for the primary key, which it refuses "
                        "for another index.",
                        "The table \"\xC3\x84pfel\" and the view \"\xC3\xA4PFEL\" are written as "
                        "\"\xC3\x84pfel\" and \"\xC3\xA4PFEL\", which MySQL takes as one name: it "
                        "compares names without letter case."}));
}

// The check of a foreign key compares the prefix of an index on a referenced text column with
// the column's length, which the host gives each field info.
TEST_F(TargetDatabaseTest, ForeignKeyOnAPrefixIndexedTextKeyIsJudgedByTheColumnLength) {
  ZelTargetDatabase target = Build(
      "CREATE TABLE p (code VARCHAR(40) PRIMARY KEY, note VARCHAR(8), blob_key BLOB UNIQUE);"
      "CREATE TABLE c (code VARCHAR(40) REFERENCES p (code));"
      "INSERT INTO p VALUES ('a', 'n', x'00'); INSERT INTO c VALUES ('a');");
  CZelMySQLPHPTableInfo& parent = *target.tables[0];
  const CZelFieldInfo& code = *parent.Fields[0];
  EXPECT_EQ(code.GetLength(), 40);
  EXPECT_EQ(code.GetLengthMapped(), 40);
  EXPECT_EQ(parent.Fields[1]->GetLength(), 8);
  EXPECT_EQ(parent.Fields[2]->GetLength(), 3072);  // VARBINARY(3072): bytes

  ASSERT_EQ(target.tables[1]->ForeignKeys.size(), 1u);
  const CZelForeignKeyInfo& key = *target.tables[1]->ForeignKeys[0];
  // Not const, because the loop below changes this index column in place; the foreign key must see
  // the change through the infos it refers to.
  auto& primary = static_cast<CZelMySQLPHPIndexFieldInfo&>(*parent.Indexes[0]->Columns[0]);
  struct Case {
    int32_t sub_part;
    ZelTypeErrors verdict;
  };
  // A SubPart of 0 means that the index has no prefix, and 40 covers the whole VARCHAR(40), so
  // both are correct. With 10 the index holds just a part of the referenced column, which is a
  // mismatch.
  for (const Case& c : {Case{0, teCorrect}, Case{40, teCorrect}, Case{10, teSubPartMismatch}}) {
    primary.SetSubPart(c.sub_part);
    EXPECT_EQ(key.GetCorrect(), c.verdict) << "SubPart " << c.sub_part;
  }
}

// Each index is written with its own prefix of a long column: the primary key covers more of
// "path" than the index that shares its bytes with "parent".
TEST_F(TargetDatabaseTest, WritesEachIndexWithItsOwnPrefixes) {
  // 800 characters are more than the 768 that fit into 3072 bytes at 4 bytes each, so the text
  // columns need prefixes in their indexes.
  const std::string long_text = "'" + std::string(800, 'x') + "'";
  ZelTargetDatabase target = Build(
      "CREATE TABLE nodes (wc INTEGER NOT NULL, path TEXT NOT NULL, parent TEXT,"
      " PRIMARY KEY (wc, path));"
      "CREATE INDEX by_parent ON nodes (parent, path);"
      "INSERT INTO nodes VALUES (1, " +
      long_text + ", " + long_text + ");");
  const CZelMySQLPHPTableInfo& table = *target.tables[0];
  ASSERT_EQ(table.Indexes.size(), 2u);
  auto sub_part = [&](size_t index, size_t column) {
    return static_cast<const CZelMySQLPHPIndexFieldInfo&>(*table.Indexes[index]->Columns[column])
        .GetSubPart();
  };
  EXPECT_EQ(table.Indexes[0]->GetPrimaryKey(), 1);
  // 766 * 4 = 3064 bytes, which leaves 8 of the 3072 for "wc".
  EXPECT_EQ(sub_part(0, 1), 766);
  // Two text columns share the 3072 bytes evenly: 384 * 4 = 1536 for each.
  EXPECT_EQ(sub_part(1, 0), 384);
  EXPECT_EQ(sub_part(1, 1), 384);
}

TEST_F(TargetDatabaseTest, JudgesWhatIsLeftOut) {
  ZelTargetDatabase target = Build(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER);"
      "CREATE INDEX t_b ON t (b);");
  CZelMySQLPHPTableInfo& table = *target.tables[0];
  table.Fields[1]->SetSelected(0);  // NOT NULL without default: the rows would be refused
  table.Fields[2]->SetSelected(0);  // indexed by t_b
  std::vector<std::string> warnings;
  // The two omissions weigh differently: an index on a column left out is an error, a NOT NULL
  // column without a default just a warning. "b" may be NULL, so leaving it out gives no warning
  // of its own.
  std::vector<std::string> errors = JudgeTarget(target, warnings);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "The index \"t_b\" of the table \"t\" holds a column that is left out; "
                        "leave the index out too."}));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "The column \"a\" of the table \"t\" is left out, but it is NOT NULL "
                          "without a default: MySQL will refuse the table's rows."}));
  // Every column left out while the table stays selected (by its keys).
  for (auto& field : table.Fields) field->SetSelected(0);
  // Deselecting the fields does not deselect the table, and this state is what the next judgement
  // needs.
  ASSERT_TRUE(table.GetSelected());
  warnings.clear();
  errors = JudgeTarget(target, warnings);
  // Only the first error is compared, as others may follow it; the assert keeps errors[0] within
  // the vector.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "The table \"t\" has no column left to write; leave the table out too.");
  // A verdict without a sentence of its own is still reported, by its number, after the subject
  // that the caller passes.
  EXPECT_EQ(DescribeVerdict(static_cast<ZelTypeErrors>(42), "The table \"t\""),
            "The table \"t\" is judged wrong by the library (verdict 42).");
}

// An index that lists the rowid after other columns keeps its order: the primary key begins
// with it, as MySQL wants of an AUTO_INCREMENT column. Where no index begins with it (the
// primary key left out), the first index that holds it is written with it first, and that is
// said.
TEST_F(TargetDatabaseTest, IndexesKeepTheirOrderUnlessMySQLNeedsTheAutoIncrementFirst) {
  ZelTargetDatabase target = Build(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, ns INTEGER NOT NULL, title VARCHAR(40));"
      "CREATE INDEX t_ns_title ON t (ns, title, id);"
      "CREATE INDEX t_title ON t (title, id);");
  CZelMySQLPHPTableInfo& table = *target.tables[0];
  ASSERT_EQ(table.Indexes.size(), 3u);
  // Builds the clause anew at each call, so the same index can be compared before and after the
  // primary key is deselected.
  auto clause = [&](size_t i) {
    return zel::ToUtf8(static_cast<const CZelMySQLPHPIndexInfo&>(*table.Indexes[i]).BuildQuery());
  };
  // Judges the target again at each call and keeps the warnings that speak of AUTO_INCREMENT. No
  // errors may come, whether the primary key is selected or not.
  auto reordered = [&] {
    std::vector<std::string> warnings;
    EXPECT_TRUE(JudgeTarget(target, warnings).empty());
    std::vector<std::string> found;
    for (const auto& warning : warnings) {
      if (warning.find("AUTO_INCREMENT") != std::string::npos) found.push_back(warning);
    }
    return found;
  };
  EXPECT_EQ(clause(1), "KEY `t_ns_title` (`ns` ASC,`title` ASC,`id` ASC)");
  EXPECT_EQ(clause(2), "KEY `t_title` (`title` ASC,`id` ASC)");
  // The primary key begins with "id", so the two other indexes need no change.
  EXPECT_TRUE(reordered().empty());

  table.Indexes[0]->SetSelected(0);
  // "id" moves to the front while "ns" and "title" keep their order between them.
  EXPECT_EQ(clause(1), "KEY `t_ns_title` (`id` ASC,`ns` ASC,`title` ASC)");
  // One index that begins with the column is enough, so the second one that holds "id" stays as it
  // was.
  EXPECT_EQ(clause(2), "KEY `t_title` (`title` ASC,`id` ASC)");
  EXPECT_EQ(reordered(), std::vector<std::string>{
                             "The index \"t_ns_title\" of the table \"t\" is written with the "
                             "column \"id\" first: it is AUTO_INCREMENT, which MySQL wants first "
                             "in some index of its table, and no index of the table begins with "
                             "it."});
}

}  // namespace
