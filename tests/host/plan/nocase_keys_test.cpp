/*
 * Checks how the conversion plan treats SQLite keys and indexes whose collating sequence MySQL
 * does not follow exactly. Each case writes a small database into a temporary folder, opens it as
 * a CZelSQLiteSource and hands it to PlanConversion. The tests then read the plan: the type text
 * and kind of the column, the index prefixes and the warnings. Several warnings are compared word
 * for word, so a change to the planner's sentences has to be made here too.
 */
#include "host/plan/nocase_keys.h"

#include <gtest/gtest.h>

#include "host/plan/conversion_plan.h"
#include "host_test_util.h"

namespace {

using zeltest::MakeDatabase;
using zeltest::TempDir;

// One row of the table in the next test. The SQL must put the NOCASE column first in t, because
// the test reads columns[0]; collides says whether the plan has to warn that two values are one
// under the collation.
struct NoCaseKeyCase {
  const char* name;
  const char* sql;  // makes the table t with a NOCASE column name in a unique key
  // The expected TypeText of the column. A key of 3072 bytes holds 768 characters of 4 bytes;
  // beside the INT column one character fewer fits, 767 * 4 = 3068, which leaves 4 bytes.
  const char* type;
  bool collides;
};

// A unique key over a NOCASE column keeps utf8mb4_general_ci unless two of its values are one
// under it: its accents, letters beyond ASCII, blanks at the end and characters beyond U+FFFF
// all count. Then the column compares by bytes: utf8mb4_bin, or VARBINARY where a value ends
// with a blank (utf8mb4_bin ignores those too).
TEST(NoCaseKeysTest, KeepsTheCollationWhereNoValuesCollide) {
  for (const NoCaseKeyCase& c : {
           // SQLite's NOCASE folds A to Z alone, so its unique key accepts 'Jose' beside the
           // accented form, which utf8mb4_general_ci takes as the same value. NULLs do not collide
           // in a unique index, hence two of them here. A blank at the end matters only with a
           // collision: 'Ana ' beside 'Bob' keeps the collation, 'Ana ' beside 'ana' does not. The
           // last case holds colliding values as well, but its index is not unique and refuses
           // none of them.
           NoCaseKeyCase{"distinct",
                         "CREATE TABLE t(name TEXT COLLATE NOCASE UNIQUE);"
                         "INSERT INTO t VALUES ('Ana'), ('Bob'), (NULL), (NULL);",
                         "VARCHAR(768) COLLATE utf8mb4_general_ci", false},
           NoCaseKeyCase{"accents",
                         "CREATE TABLE t(name TEXT COLLATE NOCASE PRIMARY KEY);"
                         "INSERT INTO t VALUES ('Jose'), ('Jos\xC3\xA9');",
                         "VARCHAR(768) COLLATE utf8mb4_bin", true},
           NoCaseKeyCase{"beyond ASCII",
                         "CREATE TABLE t(name TEXT COLLATE NOCASE UNIQUE);"
                         "INSERT INTO t VALUES ('\xCE\xA3x'), ('\xCF\x83x');",
                         "VARCHAR(768) COLLATE utf8mb4_bin", true},
           NoCaseKeyCase{"beyond U+FFFF",
                         "CREATE TABLE t(name TEXT COLLATE NOCASE UNIQUE);"
                         "INSERT INTO t VALUES ('\xF0\x9F\x98\x80'), ('\xF0\x9F\x98\x81');",
                         "VARCHAR(768) COLLATE utf8mb4_bin", true},
           NoCaseKeyCase{"a lone trailing blank",
                         "CREATE TABLE t(name TEXT COLLATE NOCASE UNIQUE);"
                         "INSERT INTO t VALUES ('Ana '), ('Bob');",
                         "VARCHAR(768) COLLATE utf8mb4_general_ci", false},
           NoCaseKeyCase{"trailing blanks",
                         "CREATE TABLE t(name TEXT COLLATE NOCASE UNIQUE);"
                         "INSERT INTO t VALUES ('Ana '), ('ana');",
                         "VARBINARY(3072)", true},
           NoCaseKeyCase{"other column tells apart",
                         "CREATE TABLE t(name TEXT COLLATE NOCASE, n INT, UNIQUE(name, n));"
                         "INSERT INTO t VALUES ('Jose', 1), ('Jos\xC3\xA9', 2);",
                         "VARCHAR(767) COLLATE utf8mb4_general_ci", false},
           NoCaseKeyCase{"plain index",
                         "CREATE TABLE t(name TEXT COLLATE NOCASE); CREATE INDEX i ON t(name);"
                         "INSERT INTO t VALUES ('Jose'), ('Jos\xC3\xA9');",
                         "LONGTEXT COLLATE utf8mb4_general_ci", false},
       }) {
    TempDir dir;
    std::string path = dir.Path("nocase.db");
    MakeDatabase(path, c.sql);
    CZelSQLiteSource source(path);
    ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
    // ASSERT leaves the whole test, so the cases after a failing one do not run; the two asserts
    // guard the read of tables[0] below.
    ASSERT_TRUE(plan.errors.empty()) << c.name << testing::PrintToString(plan.errors);
    ASSERT_EQ(plan.tables.size(), 1u);
    const ZelMappedColumn& name = plan.tables[0].columns[0];
    EXPECT_EQ(name.TypeText(), c.type) << c.name;
    EXPECT_EQ(name.kind, std::string(c.type).starts_with("VARBINARY") ? ZelTargetKind::kBinary
                                                                      : ZelTargetKind::kText)
        << c.name;
    // Only a phrase is looked for, since the plan may hold other warnings; the full sentence is
    // checked in the next test.
    bool warned = false;
    for (const auto& warning : plan.warnings) {
      warned = warned || warning.find("takes as one") != std::string::npos;
    }
    // Works both ways: a collision without its warning fails, and so does a warning without a
    // collision.
    EXPECT_EQ(warned, c.collides) << c.name << testing::PrintToString(plan.warnings);
  }
}

TEST(NoCaseKeysTest, NamesTheKeyAndTheValues) {
  TempDir dir;
  std::string path = dir.Path("nocase.db");
  MakeDatabase(path,
               "CREATE TABLE person(name TEXT COLLATE NOCASE PRIMARY KEY);"
               "INSERT INTO person VALUES ('Jose'), ('Jos\xC3\xA9');");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  // Asserted before warnings[1] is read. The first warning counts here but its text is not
  // compared.
  ASSERT_EQ(plan.warnings.size(), 2u) << testing::PrintToString(plan.warnings);
  EXPECT_EQ(plan.warnings[1],
            "The primary key of the table \"person\" holds \"Jose\" and \"Jos\xC3\xA9\", which the "
            "collation utf8mb4_general_ci takes as one; its column \"name\" is written to compare "
            "by bytes, with letter case, so that every row arrives.");
}

// A long NOCASE key whose values collide (an accent) and end with blanks becomes VARBINARY of
// the bytes its characters may take: its indexes cover as many bytes as one index column takes
// on the oldest servers planned for.
TEST(NoCaseKeysTest, ABinaryKeyCoversWhatTheOldestServerTakes) {
  struct Case {
    const char* min_server;
    int length;  // characters of the values, blank included
    const char* type;
    // Counted in bytes, not characters, because the column is binary.
    int prefix;
  };
  // The width is the number of characters times 4, the most that one takes in utf8mb4, not the
  // bytes in use: 1000 characters give VARBINARY(4000), though the longer value has 1001 bytes.
  for (const Case& c : {Case{"mysql-5.6", 1000, "VARBINARY(4000)", 767},
                        Case{"mysql-5.7.9,mariadb-10.2.2", 4000, "VARBINARY(16000)", 3072}}) {
    TempDir dir;
    std::string path = dir.Path("long.db");
    // Holds the end of a value and its closing quote. With the first letter added below, a length
    // of 1000 gives 1 + 998 + 1 characters, the last one the blank that calls for VARBINARY.
    const std::string rest = std::string(static_cast<size_t>(c.length) - 2, 'x') + " '";
    const std::string rows = "('e" + rest + "), ('\xC3\xA9" + rest + ")";
    MakeDatabase(path, "CREATE TABLE t(name TEXT COLLATE NOCASE UNIQUE); INSERT INTO t VALUES " +
                           rows + ";");
    CZelSQLiteSource source(path);
    ZelPlanOptions options;
    options.mapping.server_floor = *ParseServerFloor(c.min_server);
    ZelConversionPlan plan = PlanConversion(source, options);
    ASSERT_TRUE(plan.errors.empty()) << c.min_server << testing::PrintToString(plan.errors);
    const ZelTablePlan& t = plan.tables[0];
    EXPECT_EQ(t.columns[0].TypeText(), c.type) << c.min_server;
    EXPECT_EQ(t.columns[0].index_prefix, c.prefix) << c.min_server;
    ASSERT_EQ(t.indexes.size(), 1u);
    // The index stays unique though it covers a part of the column. The two rows differ in their
    // first byte, so both fit under it.
    EXPECT_TRUE(t.indexes[0].unique) << c.min_server;
    EXPECT_EQ(t.indexes[0].prefixes, std::vector<int>{c.prefix}) << c.min_server;
  }
}

// An index may compare a column under another collating sequence than the column's; MySQL's
// index compares as the column does, which is said.
TEST(NoCaseKeysTest, NamesIndexesOfAnotherCollationThanTheirColumns) {
  TempDir dir;
  std::string path = dir.Path("index_collation.db");
  // The index "same" names the column's own sequence in small letters and must give no warning:
  // the names of sequences are compared without letter case.
  MakeDatabase(
      path,
      "CREATE TABLE t(name TEXT, code TEXT COLLATE NOCASE, PRIMARY KEY (name COLLATE RTRIM));"
      "CREATE UNIQUE INDEX u ON t(name COLLATE NOCASE);"
      "CREATE INDEX same ON t(code COLLATE nocase);"
      "CREATE INDEX binary_code ON t(code COLLATE BINARY);"
      "INSERT INTO t VALUES ('Ana', 'x');");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  std::vector<std::string> collations;
  for (const auto& warning : plan.warnings) {
    if (warning.find("a MySQL index compares") != std::string::npos) collations.push_back(warning);
  }
  // The order counts too: the primary key first, then the indexes as they were created. The last
  // sentence lacks the part on values kept apart, as that index compares by BINARY, more strictly
  // than its column.
  EXPECT_EQ(collations,
            (std::vector<std::string>{
                "The primary key of the table \"t\" compares the column \"name\" under RTRIM, "
                "the column itself under BINARY; a MySQL index compares a column as the column "
                "does, so it is written under the column's collation and keeps apart values that "
                "SQLite's index takes as one.",
                "The index \"u\" of the table \"t\" compares the column \"name\" under NOCASE, "
                "the column itself under BINARY; a MySQL index compares a column as the column "
                "does, so it is written under the column's collation and keeps apart values that "
                "SQLite's index takes as one.",
                "The index \"binary_code\" of the table \"t\" compares the column \"code\" under "
                "BINARY, the column itself under NOCASE; a MySQL index compares a column as the "
                "column does, so it is written under the column's collation."}));
}

}  // namespace
