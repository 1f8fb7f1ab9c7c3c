/*
 * Plans the conversion of small SQLite databases and compares the plan with what MySQL would take.
 * In each case MakeDatabase writes a file in a temporary folder, a CZelSQLiteSource opens it, and
 * PlanConversion reads the source and returns tables, views, warnings and errors. Warnings tell
 * what is written differently or left out, while errors tell what cannot be converted. The
 * sentences are compared in full, so their wording and order are part of what is tested. Foreign
 * keys take most of the cases, because they bind the order of the tables, the types of their
 * columns and the values together.
 */
#include "host/plan/conversion_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "host_test_util.h"

namespace {

using zeltest::MakeDatabase;
using zeltest::TempDir;

// Keeps the order of the plan, which need not be the order in which the database created the
// tables.
std::vector<std::string> TableNames(const ZelConversionPlan& plan) {
  std::vector<std::string> names;
  for (const auto& t : plan.tables) names.push_back(t.source.name);
  return names;
}

// The reference points into the plan, so the plan must outlive it; never pass a temporary. The
// name must match to the letter. A missing table throws, which fails the test with its name
// instead of returning something to read from.
const ZelTablePlan& Table(const ZelConversionPlan& plan, const std::string& name) {
  for (const auto& t : plan.tables) {
    if (t.source.name == name) return t;
  }
  throw std::runtime_error("no table " + name);
}

TEST(ConversionPlanTest, OrdersTablesAfterTheTablesTheyReferTo) {
  TempDir dir;
  std::string path = dir.Path("order.db");
  // The tables are created in an order that cannot be used as it is: "line" comes first but needs
  // "bill" and "item", and "bill" needs "customer". In addition, "customer" refers to itself, and
  // "a" and "b" refer to each other, so no order satisfies those keys.
  MakeDatabase(path,
               "CREATE TABLE line(id INTEGER PRIMARY KEY, bill INT REFERENCES bill(id),"
               " item INT REFERENCES item(id));"
               "CREATE TABLE bill(id INTEGER PRIMARY KEY, customer INT REFERENCES customer(id));"
               "CREATE TABLE customer(id INTEGER PRIMARY KEY, boss INT REFERENCES customer(id));"
               "CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
               "CREATE TABLE a(id INTEGER PRIMARY KEY, b INT REFERENCES b(id));"
               "CREATE TABLE b(id INTEGER PRIMARY KEY, a INT REFERENCES a(id));"
               "INSERT INTO customer VALUES (1, NULL), (2, 1);"
               "INSERT INTO bill VALUES (10, 2); INSERT INTO item VALUES (5, 'pen');"
               "INSERT INTO line VALUES (1, 10, 5);");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  EXPECT_TRUE(plan.warnings.empty()) << testing::PrintToString(plan.warnings);
  EXPECT_EQ(TableNames(plan),
            (std::vector<std::string>{"customer", "bill", "item", "line", "a", "b"}));
  const ZelTablePlan& line = Table(plan, "line");
  ASSERT_EQ(line.foreign_keys.size(), 2u);
  // referenced_table is a position in plan.tables, after the ordering, not a position in the
  // source's list of tables.
  EXPECT_EQ(plan.tables[line.foreign_keys[0].referenced_table].source.name, "bill");
  EXPECT_EQ(plan.tables[line.foreign_keys[1].referenced_table].source.name, "item");
  // A key is deferred when its table is not yet complete at the point where the referring table
  // stands. "line" comes after both its parents, so neither key has to wait. In the cycle, "a"
  // comes first and its key points ahead to "b", while the key of "b" points back to "a" and needs
  // no delay.
  EXPECT_FALSE(line.foreign_keys[0].deferred);
  EXPECT_TRUE(Table(plan, "customer").foreign_keys[0].deferred);  // refers to itself
  EXPECT_TRUE(Table(plan, "a").foreign_keys[0].deferred);         // closes the cycle a, b
  EXPECT_FALSE(Table(plan, "b").foreign_keys[0].deferred);
  EXPECT_EQ(Table(plan, "line").rows, 1);
  EXPECT_TRUE(Table(plan, "line").primary_key);
  // The rowid aliases are BIGINT, so the referencing INT columns are widened to match.
  EXPECT_EQ(Table(plan, "line").columns[1].TypeText(), "BIGINT");
  // The UNIQUE constraint of "name" has an index of its own in SQLite, and it arrives in the plan
  // like any other index.
  ASSERT_EQ(Table(plan, "item").indexes.size(), 1u);
  EXPECT_TRUE(Table(plan, "item").indexes[0].unique);
}

TEST(ConversionPlanTest, DropsForeignKeysMySQLWouldRefuse) {
  TempDir dir;
  std::string path = dir.Path("fk.db");
  // Each column of "c" brings one reason of its own: "a" holds 7, which "p" lacks; "b" refers to
  // "loose", which has no index; "d" refers to no table at all; "e" is a TEXT that refers to an
  // integer; "f" is NOT NULL but would be set to NULL. Only the keys of "a", "b" and "d" are lost,
  // the other two are adapted.
  MakeDatabase(path,
               "CREATE TABLE p(id INTEGER PRIMARY KEY, code TEXT, loose INT);"
               "CREATE TABLE c(a INT REFERENCES p(id) ON DELETE SET DEFAULT,"
               " b INT REFERENCES p(loose), d INT REFERENCES gone(x), e TEXT REFERENCES p(id),"
               " f INT NOT NULL DEFAULT 0 REFERENCES p(id) ON DELETE SET NULL);"
               "INSERT INTO p VALUES (1, 'x', 1);"
               "INSERT INTO c VALUES (1, 1, 1, '1', 1), (7, NULL, NULL, NULL, 1);");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  // The warnings about the keys come first, in the order of the columns; the changed type of "e"
  // is told after them, although "e" stands before "f". The SET DEFAULT of "a" gets no sentence,
  // as its key is not written anyway.
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{
                "The foreign key of the table \"c\" on (\"a\") is not written: 1 row refers to no "
                "row of the table \"p\", which MySQL would refuse.",
                "The foreign key of the table \"c\" on (\"b\") refers to columns of the table "
                "\"p\" that no key or index begins with; it is not written.",
                "The foreign key of the table \"c\" on (\"d\") refers to the table \"gone\", "
                "which is not in the database; it is not written.",
                "The foreign key of the table \"c\" on (\"f\") has the action SET NULL on columns "
                "that do not take NULL, which MySQL refuses; it is written as NO ACTION.",
                "The column \"e\" of the table \"c\" is joined by a foreign key to a column of "
                "another type; it is written as BIGINT, the type of the column it refers to, "
                "which holds all its values."}));
  const ZelTablePlan& c = Table(plan, "c");
  ASSERT_EQ(c.foreign_keys.size(), 2u);
  // A planned key does not repeat its columns: source_index leads back to the key in the source
  // table, whose list still holds all five keys. The position in the plan's list must therefore
  // not be used for the source's.
  EXPECT_EQ(c.source.foreign_keys[c.foreign_keys[0].source_index].columns,
            std::vector<std::string>{"e"});
  EXPECT_EQ(c.columns[3].TypeText(), "BIGINT");
  // The kind has to change together with the type: the column was declared TEXT, and its value '1'
  // now goes into a BIGINT.
  EXPECT_EQ(c.columns[3].kind, ZelTargetKind::kNumber);
  EXPECT_EQ(c.source.foreign_keys[c.foreign_keys[1].source_index].columns,
            std::vector<std::string>{"f"});
  EXPECT_EQ(c.foreign_keys[1].on_delete, faNoAction);
}

// A text key whose values end in blanks is written as VARBINARY; the columns that refer to it,
// directly or through another foreign key, follow it, so the foreign keys are kept.
TEST(ConversionPlanTest, ReferencingColumnsFollowAKeyWrittenAsBinary) {
  TempDir dir;
  std::string path = dir.Path("binary_key.db");
  // The parent holds 'C ' and 'C', two keys for SQLite but one under a comparison that ignores
  // blanks at the end, so a text key would be refused as a duplicate. "grandchild" is created
  // first and is two steps away from the cause, so the change has to travel through "child". The
  // index child_code matters as well: a key to columns that no key or index begins with is left
  // out.
  MakeDatabase(path,
               "CREATE TABLE grandchild(code TEXT REFERENCES child(code));"
               "CREATE TABLE parent(code TEXT PRIMARY KEY);"
               "CREATE TABLE child(code VARCHAR(20) DEFAULT 'C' REFERENCES parent(code));"
               "CREATE INDEX child_code ON child(code);"
               "INSERT INTO parent VALUES ('C '), ('C');"
               "INSERT INTO child VALUES ('C '), (NULL);"
               "INSERT INTO grandchild VALUES ('C ');");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  // VARBINARY(3072) fills the largest index prefix of the default servers. The default 'C' of
  // "child" is lost only because its column became binary, hence the warning right after the one
  // about the type.
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{
                "The column \"code\" of the table \"parent\" holds texts that end with blanks in "
                "a unique key, where MySQL's text comparison would ignore those blanks; it is "
                "written as VARBINARY(3072).",
                "The column \"code\" of the table \"child\" is joined by a foreign key to a key "
                "written as binary; it is written as VARBINARY(3072) so that both compare alike.",
                "The default 'C' of the column \"code\" of the table \"child\" is dropped: "
                "defaults of binary columns are not carried.",
                "The column \"code\" of the table \"grandchild\" is joined by a foreign key to a "
                "key written as binary; it is written as VARBINARY(3072) so that both compare "
                "alike."}));
  EXPECT_EQ(TableNames(plan), (std::vector<std::string>{"parent", "child", "grandchild"}));
  for (const ZelTablePlan& t : plan.tables) {
    const ZelMappedColumn& code = t.columns[0];
    EXPECT_EQ(code.TypeText(), "VARBINARY(3072)") << t.source.name;
    EXPECT_EQ(code.kind, ZelTargetKind::kBinary) << t.source.name;
    EXPECT_EQ(code.default_value.kind, ZelMappedDefault::Kind::kNone) << t.source.name;
    // The parent refers to nothing; the other two must each still have their key, which is the
    // purpose of changing their types.
    EXPECT_EQ(t.foreign_keys.size(), t.source.name == "parent" ? 0u : 1u) << t.source.name;
  }
}

// Two foreign keys of one column to columns of two kinds would give it each kind in turn, for
// ever: the key whose change would bring the column back to a type it had is left out, the
// other kept, in a bounded number of rounds.
TEST(ConversionPlanTest, OneColumnWithKeysOfTwoKindsKeepsOneKey) {
  struct Case {
    const char* what;
    std::string sql;
    std::string type;      // of t4.c0
    std::string kept;      // the table the kept key refers to
    std::string left_out;  // the warning's text
  };
  // No table holds a row, so the declared types alone decide. In both cases the key declared last
  // is the one kept: the text key in the first, the integer key in the second. VARCHAR(768) is the
  // widest text that an index holds whole, 768 characters of up to 4 bytes being 3072 bytes.
  for (const Case& c : std::vector<Case>{
           {"a text and an integer key",
            "CREATE TABLE t1(id TEXT PRIMARY KEY); CREATE TABLE t3(id INTEGER PRIMARY KEY);"
            "CREATE TABLE t4(c0 INT, FOREIGN KEY(c0) REFERENCES t3(id),"
            " FOREIGN KEY(c0) REFERENCES t1(id));",
            "VARCHAR(768) COLLATE utf8mb4_bin", "t1",
            "The foreign key of the table \"t4\" on (\"c0\") refers to the table \"t3\" and "
            "would give the column \"c0\" of the table \"t4\" the type BIGINT, while another "
            "foreign key gives that column VARCHAR(768) COLLATE utf8mb4_bin; a column has one "
            "type on MySQL; it is not written."},
           {"a real and an integer key",
            "CREATE TABLE t1(id REAL PRIMARY KEY); CREATE TABLE t3(id INTEGER PRIMARY KEY);"
            "CREATE TABLE t4(c0 INT, FOREIGN KEY(c0) REFERENCES t1(id),"
            " FOREIGN KEY(c0) REFERENCES t3(id));",
            "BIGINT", "t3",
            "The foreign key of the table \"t4\" on (\"c0\") refers to the table \"t1\" and "
            "would give the column \"c0\" of the table \"t4\" the type DOUBLE, while another "
            "foreign key gives that column BIGINT; a column has one type on MySQL; it is not "
            "written."},
       }) {
    TempDir dir;
    std::string path = dir.Path("kinds.db");
    MakeDatabase(path, c.sql);
    CZelSQLiteSource source(path);
    ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
    EXPECT_TRUE(plan.errors.empty()) << c.what << testing::PrintToString(plan.errors);
    const ZelTablePlan& t4 = Table(plan, "t4");
    EXPECT_EQ(t4.columns[0].TypeText(), c.type) << c.what;
    ASSERT_EQ(t4.foreign_keys.size(), 1u) << c.what;
    EXPECT_EQ(plan.tables[t4.foreign_keys[0].referenced_table].source.name, c.kept) << c.what;
    // Exactly one such warning is expected: a planner that went through the same two types again
    // and again would repeat it.
    EXPECT_EQ(std::count(plan.warnings.begin(), plan.warnings.end(), c.left_out), 1)
        << c.what << testing::PrintToString(plan.warnings);
    // The bound leaves room for warnings about the changed type, but not for one with every round.
    EXPECT_LE(plan.warnings.size(), 3u) << c.what << testing::PrintToString(plan.warnings);
  }
}

TEST(ConversionPlanTest, PlansIndexesAndRefusedPrimaryKeys) {
  TempDir dir;
  std::string path = dir.Path("idx.db");
  // SQLite lets a primary key that is not an INTEGER one hold NULL, and the first row makes use of
  // it. The other indexes have a condition, an expression and a descending column.
  MakeDatabase(path,
               "CREATE TABLE t(k TEXT PRIMARY KEY, v INT, w INT);"
               "CREATE UNIQUE INDEX t_part ON t(v) WHERE v > 0;"
               "CREATE INDEX t_expr ON t(abs(w));"
               "CREATE INDEX t_vw ON t(v, w DESC);"
               "INSERT INTO t VALUES (NULL, 1, 2), ('a', 2, 3);");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  const ZelTablePlan& t = plan.tables[0];
  // MySQL takes no NULL in a primary key. The columns are kept as a unique index instead, which
  // may hold NULL and still refuses equal keys; it gets the name "sqlite_primary_key".
  EXPECT_FALSE(t.primary_key);  // it holds NULL
  ASSERT_EQ(t.indexes.size(), 3u);
  EXPECT_EQ(t.indexes[0].name, "sqlite_primary_key");
  EXPECT_EQ(t.indexes[0].columns, std::vector<std::string>{"k"});
  EXPECT_TRUE(t.indexes[0].unique);
  EXPECT_EQ(t.indexes[1].name, "t_part");
  // MySQL has no index with a condition, so t_part covers all rows. It cannot stay unique then:
  // two rows with v = 0 are allowed by the condition v > 0 but would collide in an index of the
  // whole table. The index on abs(w) is not in the plan.
  EXPECT_FALSE(t.indexes[1].unique);
  EXPECT_EQ(t.indexes[2].name, "t_vw");
  EXPECT_EQ(t.indexes[2].descending, (std::vector<bool>{false, true}));
  EXPECT_EQ(plan.warnings.size(), 3u) << testing::PrintToString(plan.warnings);
}

// SQLite names the index of a UNIQUE constraint "sqlite_autoindex_<table>_<n>", past 64
// characters for a table name of more than 45: such names, which the user never gave, are cut
// to names MySQL takes, kept apart by their numbers; a name the user gave is judged as it is.
TEST(ConversionPlanTest, NamesSQLiteGaveTheIndexesOfConstraintsFitMySQL) {
  TempDir dir;
  std::string path = dir.Path("names.db");
  // "sqlite_autoindex_" takes 17 characters and "_1" takes 2, which leaves 45 of 64 for the
  // table's name. The 60 letters here would make 79, so 15 are cut; the table of 45 letters comes
  // to exactly 64 and keeps its name whole.
  const std::string table(60, 'n');
  const std::string short_name = std::string(45, 's');
  MakeDatabase(path, "CREATE TABLE " + table +
                         "(a VARCHAR(20) UNIQUE, b VARCHAR(20), UNIQUE (b, a));"
                         "CREATE INDEX by_b ON " +
                         table +
                         "(b);"
                         "CREATE TABLE " +
                         short_name + "(a VARCHAR(20) UNIQUE);");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  EXPECT_TRUE(plan.warnings.empty()) << testing::PrintToString(plan.warnings);
  std::vector<std::string> names;
  for (const auto& index : Table(plan, table).indexes) names.push_back(index.name);
  const std::string cut = "sqlite_autoindex_" + std::string(45, 'n');
  // The cut is made in the middle, before the number: cutting at the end would remove "_1" and
  // "_2" and give both indexes one name.
  EXPECT_EQ(names, (std::vector<std::string>{cut + "_1", cut + "_2", "by_b"}));
  EXPECT_EQ(names[0].size(), 64u);
  ASSERT_EQ(Table(plan, short_name).indexes.size(), 1u);
  EXPECT_EQ(Table(plan, short_name).indexes[0].name, "sqlite_autoindex_" + short_name + "_1");

  // One character too many in a name that the user chose is an error and not a cut.
  const std::string long_index(65, 'i');
  MakeDatabase(dir.Path("given.db"), "CREATE TABLE t(a); CREATE INDEX " + long_index + " ON t(a);");
  CZelSQLiteSource given(dir.Path("given.db"));
  EXPECT_EQ(PlanConversion(given, ZelPlanOptions{}).errors,
            std::vector<std::string>{"The index \"" + long_index +
                                     "\" of the table \"t\" has a name longer than MySQL's 64 "
                                     "characters."});
}

TEST(ConversionPlanTest, SelectsTablesAndCollectsErrors) {
  TempDir dir;
  std::string path = dir.Path("sel.db");
  // SQLite reads 9e999 as infinity, since it is beyond the range of a double.
  MakeDatabase(path,
               "CREATE TABLE keep(r REAL); INSERT INTO keep VALUES (9e999);"
               "CREATE TABLE skip(a); CREATE VIEW v AS SELECT * FROM keep;");
  CZelSQLiteSource source(path);
  ZelPlanOptions options;
  options.tables = {"keep", "nope"};
  options.views = false;
  ZelConversionPlan plan = PlanConversion(source, options);
  EXPECT_EQ(TableNames(plan), std::vector<std::string>{"keep"});
  EXPECT_TRUE(plan.views.empty());
  // Both problems are reported in one run: the unknown table does not stop the planner from
  // reading the values of "keep".
  EXPECT_EQ(plan.errors,
            (std::vector<std::string>{
                "The table \"nope\" given with --tables is not in the database \"" + path + "\".",
                "Row 1 of the table \"keep\" holds in the column \"r\" an infinite or NaN real, "
                "which MySQL cannot hold."}));
  // The same source is planned a second time with the default options, under which views are
  // taken; the choice of tables belongs to the options and leaves no trace in the source.
  ZelConversionPlan all = PlanConversion(source, ZelPlanOptions{});
  ASSERT_EQ(all.views.size(), 1u);
  EXPECT_EQ(all.views[0].name, "v");
}

// A foreign key to a table that does not exist, or to a primary key that its table lacks, is
// left out with a warning, with or without a column list; the referenced table is found as
// SQLite finds it, letter case ignored.
TEST(ConversionPlanTest, LeavesOutForeignKeysThatReferToNothing) {
  TempDir dir;
  std::string path = dir.Path("dangling.db");
  // A REFERENCES without columns means the primary key of the other table. "parent" finds
  // "Parent"; "missing" and "gone" find nothing, one without and one with a column; "keyless"
  // exists but has no primary key to refer to.
  MakeDatabase(path,
               "CREATE TABLE Parent(id INTEGER PRIMARY KEY);"
               "CREATE TABLE keyless(n INT);"
               "CREATE TABLE c(p INT REFERENCES parent, q INT REFERENCES missing,"
               " k INT REFERENCES keyless, g INT REFERENCES gone(x));"
               "INSERT INTO Parent VALUES (1);"
               "INSERT INTO c VALUES (1, 2, 3, 4);");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{
                "The foreign key of the table \"c\" on (\"q\") refers to the table \"missing\", "
                "which is not in the database; it is not written.",
                "The foreign key of the table \"c\" on (\"k\") refers to the primary key of the "
                "table \"keyless\", which has none; it is not written.",
                "The foreign key of the table \"c\" on (\"g\") refers to the table \"gone\", "
                "which is not in the database; it is not written."}));
  const ZelTablePlan& c = Table(plan, "c");
  ASSERT_EQ(c.foreign_keys.size(), 1u);
  const ZelSourceForeignKey& kept = c.source.foreign_keys[c.foreign_keys[0].source_index];
  EXPECT_EQ(kept.columns, std::vector<std::string>{"p"});
  // The column list was left out in the SQL and is filled in with the parent's primary key, so
  // whoever reads the plan need not look it up.
  EXPECT_EQ(kept.referenced_columns, std::vector<std::string>{"id"});
  EXPECT_EQ(plan.tables[c.foreign_keys[0].referenced_table].source.name, "Parent");
}

// The foreign keys of one column whose values are all integers are checked by the sets of
// their values; the others, and those whose sets cannot tell, by SQL. Either way the count of
// the rows that refer to nothing is the exact one.
TEST(ConversionPlanTest, CountsRowsThatReferToNothingWithOrWithoutSQL) {
  TempDir dir;
  std::string path = dir.Path("orphans.db");
  // Row by row, three_lost holds 1, 4, 5 and 5, of which only 1 is in "p": three rows, the
  // repeated 5 counted twice. In wide_lost, 7 and 1 are lost; the last value of wide_found,
  // 210000000, is 2100 * 100000 and exists. The pair (a, b) loses only (1, 2), because a key with
  // a NULL in any column refers to nothing and is not checked.
  MakeDatabase(
      path,
      "CREATE TABLE p(id INTEGER PRIMARY KEY, code INT UNIQUE);"
      "INSERT INTO p VALUES (1, 10), (2, 20), (3, 30);"
      "CREATE TABLE q(x INT, y INT, PRIMARY KEY (x, y)); INSERT INTO q VALUES (1, 1);"
      "CREATE TABLE r(v REAL PRIMARY KEY); INSERT INTO r VALUES (1.0), (2.5);"
      // 2,100 values 100,000 apart: a block of the set each, past the sets' memory.
      "CREATE TABLE wide(id INTEGER PRIMARY KEY);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100)"
      " INSERT INTO wide SELECT i * 100000 FROM n;"
      "CREATE TABLE c(all_found INT REFERENCES p(id), three_lost INT REFERENCES p(id),"
      " text_found REFERENCES p(id), text_lost REFERENCES p(id), all_null INT REFERENCES p(id),"
      " to_key INT REFERENCES p, by_code INT REFERENCES p(code), real_parent INT REFERENCES r(v),"
      " wide_found INT REFERENCES wide(id), wide_lost INT REFERENCES wide(id), a INT, b INT,"
      " FOREIGN KEY (a, b) REFERENCES q(x, y));"
      "INSERT INTO c VALUES (1, 1, '2', 'x', NULL, 1, 10, 1, 100000, 100000, 1, 1),"
      " (2, 4, 3, 3, NULL, 9, 20, 2, 200000, 7, 1, 2),"
      " (NULL, 5, NULL, NULL, NULL, NULL, 11, NULL, NULL, NULL, NULL, NULL),"
      " (3, 5, 1, 1, NULL, 2, NULL, NULL, 210000000, 1, NULL, 5);");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  std::vector<std::string> orphans;
  // The colon after "is not written" picks the warnings that count rows; those with other reasons
  // end with "it is not written." and a full stop, and the ones about changed types are not of
  // interest here.
  for (const auto& warning : plan.warnings) {
    if (warning.find("refer") != std::string::npos &&
        warning.find("is not written:") != std::string::npos) {
      orphans.push_back(warning);
    }
  }
  // The caller gives the number together with its verb, "1 row refers" or "3 rows refer", so that
  // both forms of the sentence are checked.
  auto lost = [](const std::string& column, const std::string& rows, const std::string& parent) {
    return "The foreign key of the table \"c\" on (" + column + ") is not written: " + rows +
           " to no row of the table \"" + parent + "\", which MySQL would refuse.";
  };
  // text_found is missing from this list although it holds the text '2': compared with an INTEGER
  // column, SQLite takes it as the number 2. The value 2 of real_parent is lost, as "r" has only
  // 1.0 and 2.5, while 1 equals 1.0.
  EXPECT_EQ(orphans, (std::vector<std::string>{lost("\"three_lost\"", "3 rows refer", "p"),
                                               lost("\"text_lost\"", "1 row refers", "p"),
                                               lost("\"to_key\"", "1 row refers", "p"),
                                               lost("\"by_code\"", "1 row refers", "p"),
                                               lost("\"real_parent\"", "1 row refers", "r"),
                                               lost("\"wide_lost\"", "2 rows refer", "wide"),
                                               lost("\"a\", \"b\"", "1 row refers", "q")}));
  const ZelTablePlan& c = Table(plan, "c");
  std::vector<std::string> kept;
  for (const auto& key : c.foreign_keys) {
    kept.push_back(c.source.foreign_keys[key.source_index].columns[0]);
  }
  // Sorted so that the check depends on which keys are kept, not on their order in the plan.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"all_found", "all_null", "text_found", "wide_found"}));
}

// Integer keys whose comparison SQLite cannot compile (a collating sequence it lacks) are left
// out as before, also when their values show no row that refers to nothing.
TEST(ConversionPlanTest, LeavesOutIntegerKeysThatSQLiteCannotCompare) {
  TempDir dir;
  std::string path = dir.Path("integer_collation.db");
  // The last argument names the collating sequence for the making of the database; the source that
  // opens the file afterwards does not know it. Both values of "c" are in "p", so a check by the
  // sets of integers alone would find nothing wrong and keep the key.
  MakeDatabase(path,
               "CREATE TABLE p(id INT COLLATE LOCALIZED PRIMARY KEY);"
               "CREATE TABLE c(pid INT REFERENCES p(id));"
               "INSERT INTO p VALUES (1), (2); INSERT INTO c VALUES (1), (2);",
               "LOCALIZED");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{
                "The foreign key of the table \"c\" on (\"pid\") cannot be checked in SQLite (no "
                "such collation sequence: LOCALIZED); it is not written."}));
  EXPECT_TRUE(Table(plan, "c").foreign_keys.empty());
}

// What a plan says, as text: its warnings and errors, and each table's rows, column types and
// foreign keys.
std::string PlanText(const ZelConversionPlan& plan) {
  // Only what is printed here takes part in the comparison of two plans, so a new field that could
  // depend on the threads has to be added. The bytes and chars come from reading the values, and
  // differ if the results of several ranges are put together wrongly.
  std::ostringstream out;
  for (const auto& warning : plan.warnings) out << "warning: " << warning << "\n";
  for (const auto& error : plan.errors) out << "error: " << error << "\n";
  for (const auto& t : plan.tables) {
    out << "table " << t.source.name << " rows " << t.rows << "\n";
    for (const auto& column : t.columns) {
      out << "  " << column.TypeText() << (column.nullable ? "" : " NOT NULL") << " bytes "
          << column.value_bytes << " chars " << column.value_chars << "\n";
    }
    for (const auto& key : t.foreign_keys) {
      out << "  key " << key.source_index << " to " << key.referenced_table
          << (key.deferred ? " deferred" : "") << "\n";
    }
  }
  return out.str();
}

// Planned on several threads, with the tables read in rowid ranges, a plan is the one made on
// one thread: the same warnings in the same order, the same types, the same foreign keys.
TEST(ConversionPlanTest, PlansAlikeOnOneAndOnSeveralThreads) {
  TempDir dir;
  std::string path = dir.Path("threads.db");
  // The special rows lie far apart, so that ranges matter. The text that is not UTF-8 is in row
  // 1999 of 2000. The column "lost" holds 1, no multiple of 97 and so no key of "p", in rows 5 and
  // 2900 of 3000, and the two have to be added up across ranges. "w" has no rowid to split by, and
  // its infinite value gives a second error.
  MakeDatabase(
      path,
      "CREATE TABLE p(id INTEGER PRIMARY KEY, name TEXT, price REAL);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
      " INSERT INTO p SELECT i * 97, CASE WHEN i = 1999 THEN CAST(x'ff' AS TEXT)"
      "  WHEN i % 3 = 0 THEN 'name ' || char(200 + i) ELSE 'n' || i END, i / 4.0 FROM n;"
      "CREATE TABLE c(id INTEGER PRIMARY KEY, p INT REFERENCES p(id), lost INT REFERENCES p(id),"
      " d TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
      " INSERT INTO c SELECT i * 50, (i % 2000 + 1) * 97, CASE WHEN i IN (5, 2900) THEN 1"
      "  ELSE 97 END, printf('2020-01-%02d 10:00:00.%d', i % 28 + 1, i % 10) FROM n;"
      "CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO w VALUES ('a', 1e999);");
  CZelSQLiteSource alone(path);
  ZelConversionPlan one = PlanConversion(alone, ZelPlanOptions{});
  ASSERT_FALSE(one.errors.empty());  // the text that is not UTF-8
  CZelSQLiteSource shared(path, 5000, 3);
  ASSERT_EQ(shared.ReaderCount(), 3);
  // Makes sure that the table really is read in several ranges; with a single one, the comparison
  // below would pass without testing how they are joined.
  ASSERT_GT(shared.SplitRowids(shared.ReadTables()[1], 4).size(), 1u);
  ZelPlanOptions options;
  // One thread more than the source has readers, so the threads have to share them.
  options.threads = 4;
  ZelConversionPlan four = PlanConversion(shared, options);
  EXPECT_EQ(PlanText(four), PlanText(one));
}

// AUTOINCREMENT tables continue after SQLite's sequence, which counts deleted rows too; a table
// without AUTOINCREMENT, or whose key is written without AUTO_INCREMENT, has no counter.
TEST(ConversionPlanTest, ContinuesTheAutoincrementSequence) {
  TempDir dir;
  std::string path = dir.Path("sequence.db");
  // "counted" has used the key 3 and deleted it, so the sequence stands at 3 and the next key is
  // 4; the highest key still there would give 3 again. "zero" has a sequence too, at 5, but also
  // holds the key 0.
  MakeDatabase(path,
               "CREATE TABLE counted(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);"
               "INSERT INTO counted(name) VALUES ('a'), ('b'), ('c');"
               "DELETE FROM counted WHERE id = 3;"
               "CREATE TABLE zero(id INTEGER PRIMARY KEY AUTOINCREMENT);"
               "INSERT INTO zero VALUES (0), (5);"
               "CREATE TABLE plain(id INTEGER PRIMARY KEY);"
               "INSERT INTO plain VALUES (9);");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_EQ(Table(plan, "counted").next_auto_increment, 4);
  // By default MySQL replaces a 0 inserted into an AUTO_INCREMENT column with the next number,
  // which would change that row's key. In next_auto_increment, 0 means that the table has no
  // counter to set.
  EXPECT_EQ(Table(plan, "zero").next_auto_increment, 0);  // 0 is a key: no AUTO_INCREMENT
  EXPECT_EQ(Table(plan, "plain").next_auto_increment, 0);
}

}  // namespace
