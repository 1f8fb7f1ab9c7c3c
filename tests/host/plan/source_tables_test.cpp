#include "host/plan/source_tables.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "host/plan/conversion_plan.h"
#include "host_test_util.h"

namespace {

using zeltest::MakeDatabase;
using zeltest::TempDir;

std::vector<std::string> TableNames(const ZelConversionPlan& plan) {
  std::vector<std::string> names;
  for (const auto& t : plan.tables) names.push_back(t.source.name);
  return names;
}

// An FTS5 and an FTS4 table, an R*Tree, a virtual table whose module this SQLite lacks and an
// ordinary table: the readable virtual tables are carried as plain tables of their columns, their
// shadow tables left out by name; the unreadable one is left out by name; the rest converts.
const char* const kVirtualTables =
    "CREATE TABLE note(id INTEGER PRIMARY KEY, text TEXT);"
    "INSERT INTO note VALUES (1, 'kept');"
    "CREATE VIRTUAL TABLE doc USING fts5(title, body);"
    "INSERT INTO doc VALUES ('one', 'first text'), ('two', 'second text');"
    "CREATE VIRTUAL TABLE old USING fts4(words);"
    "INSERT INTO old VALUES ('three');"
    "CREATE VIRTUAL TABLE box USING rtree(id, x0, x1);"
    "INSERT INTO box VALUES (1, 0.5, 2.5);"
    "PRAGMA writable_schema = ON;"
    "INSERT INTO sqlite_schema VALUES ('table', 'gone', 'gone', 0, "
    "'CREATE VIRTUAL TABLE gone USING no_such_module(a, b)');"
    "PRAGMA writable_schema = OFF;";

TEST(SourceTablesTest, CarriesVirtualTablesSQLiteCanReadAndLeavesOutTheRest) {
  TempDir dir;
  std::string path = dir.Path("virtual.db");
  MakeDatabase(path, kVirtualTables);
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  EXPECT_EQ(TableNames(plan), (std::vector<std::string>{"note", "doc", "old", "box"}));
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{
                "The virtual table \"doc\" is written as a plain table of its columns, with the "
                "rows SQLite reads from it; its shadow tables \"doc_config\", \"doc_content\", "
                "\"doc_data\", \"doc_docsize\" and \"doc_idx\", where its module keeps its "
                "own data, are left out.",
                "The virtual table \"old\" is written as a plain table of its columns, with the "
                "rows SQLite reads from it; its shadow tables \"old_content\", \"old_docsize\", "
                "\"old_segdir\", \"old_segments\" and \"old_stat\", where its module keeps its "
                "own data, are left out.",
                "The virtual table \"box\" is written as a plain table of its columns, with the "
                "rows SQLite reads from it; its shadow tables \"box_node\", \"box_parent\" and "
                "\"box_rowid\", where its module keeps its own data, are left out.",
                "The virtual table \"gone\" cannot be read in SQLite (no such module: "
                "no_such_module); it is left out."}));
  for (const auto& t : plan.tables) {
    if (t.source.name == "doc") {
      EXPECT_EQ(t.rows, 2);
      ASSERT_EQ(t.columns.size(), 2u);
      EXPECT_EQ(t.columns[0].TypeText(), "LONGTEXT");
    }
    if (t.source.name == "box") {
      ASSERT_EQ(t.columns.size(), 3u);
      EXPECT_EQ(t.columns[1].TypeText(), "DOUBLE");
    }
  }
}

// Tables not given with --tables are never read: neither the unreadable virtual table nor a
// table whose foreign key refers to no table gives a word, and a shadow table given by name is
// left out with one.
TEST(SourceTablesTest, ReadsOnlyTheSelectedTables) {
  TempDir dir;
  std::string path = dir.Path("selected.db");
  MakeDatabase(path, std::string(kVirtualTables) +
                         "CREATE TABLE broken(a REFERENCES nowhere);"
                         "INSERT INTO broken VALUES (1);");
  CZelSQLiteSource source(path);
  ZelPlanOptions options;
  options.tables = {"note", "doc_data"};
  ZelConversionPlan plan = PlanConversion(source, options);
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  EXPECT_EQ(TableNames(plan), std::vector<std::string>{"note"});
  EXPECT_EQ(plan.warnings, std::vector<std::string>{
                               "The table \"doc_data\" is a shadow table, where the module of a "
                               "virtual table (\"doc\") keeps its own data; it is left out."});
}

// A program's own collating sequence, which the host's SQLite lacks: a table whose rows cannot be
// read without it (its key orders them) is left out by name, a foreign key that SQLite cannot
// check without it likewise; the rest converts.
TEST(SourceTablesTest, LeavesOutWhatNeedsACollationSQLiteLacks) {
  TempDir dir;
  std::string path = dir.Path("collation.db");
  MakeDatabase(path,
               "CREATE TABLE p(name TEXT COLLATE LOCALIZED PRIMARY KEY, n INT);"
               "CREATE TABLE c(id INTEGER PRIMARY KEY,"
               " name TEXT COLLATE LOCALIZED REFERENCES p(name));"
               "CREATE TABLE w(k TEXT COLLATE LOCALIZED PRIMARY KEY, v) WITHOUT ROWID;"
               "INSERT INTO p VALUES ('a', 1), ('b', 2);"
               "INSERT INTO c VALUES (1, 'a');"
               "INSERT INTO w VALUES ('x', 1);",
               "LOCALIZED");

  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  EXPECT_EQ(TableNames(plan), (std::vector<std::string>{"p", "c"}));
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{
                "The table \"w\" cannot be read in SQLite (no such collation sequence: "
                "LOCALIZED); it is left out.",
                "The foreign key of the table \"c\" on (\"name\") cannot be checked in SQLite (no "
                "such collation sequence: LOCALIZED); it is not written."}));
}

// An FTS5 table whose content is a view that calls a program's own function: SQLite describes
// its columns but cannot read a row of it without the function, so it is left out with its
// shadow tables, in one sentence, and never said to be written.
TEST(SourceTablesTest, LeavesOutAVirtualTableWhoseContentSQLiteCannotRead) {
  TempDir dir;
  std::string path = dir.Path("content.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  auto title = [](sqlite3_context* context, int, sqlite3_value** values) {
    sqlite3_result_value(context, values[0]);
  };
  ASSERT_EQ(sqlite3_create_function(db, "title", 1, SQLITE_UTF8, nullptr, title, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE page(id INTEGER PRIMARY KEY, name TEXT);"
                         "INSERT INTO page VALUES (1, 'home');"
                         "CREATE VIEW titled AS SELECT id, title(name) AS name FROM page;"
                         "CREATE VIRTUAL TABLE find USING fts5(name, content='titled',"
                         " content_rowid='id');"
                         "INSERT INTO find(find) VALUES ('rebuild');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  CZelSQLiteSource source(path);
  ZelPlanOptions options;
  options.views = false;
  ZelConversionPlan plan = PlanConversion(source, options);
  EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  EXPECT_EQ(TableNames(plan), std::vector<std::string>{"page"});
  EXPECT_EQ(plan.warnings,
            std::vector<std::string>{
                "The virtual table \"find\" cannot be read in SQLite (no such function: title); "
                "it is left out, and its shadow tables \"find_config\", \"find_data\", "
                "\"find_docsize\" and \"find_idx\", where its module keeps its own data, are "
                "left out too."});
}

TEST(SourceTablesTest, FindsTablesAsSQLiteDoesInForeignKeys) {
  const std::vector<std::string> names = {"Item", "item", "Order"};
  EXPECT_EQ(SourceTableIndex(names, "item"), 1);
  EXPECT_EQ(SourceTableIndex(names, "ITEM"), 0);
  EXPECT_EQ(SourceTableIndex(names, "order"), 2);
  EXPECT_EQ(SourceTableIndex(names, "\xC3\x84"), -1);
}

}  // namespace
