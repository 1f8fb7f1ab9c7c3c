/*
 * Checks how triggers are listed and how rows that break a CHECK condition are counted. The
 * fixture builds a fresh database for each test, opens it as a source and keeps its first table,
 * t, for the counting tests.
 */
#include "host/source/source_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/host_error.h"
#include "host_test_util.h"

namespace {

class SourceRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    zeltest::MakeDatabase(
        folder_.Path("rules.db"),
        "CREATE TABLE t (id INTEGER PRIMARY KEY, v INT CHECK (v < 10));"
        "CREATE TABLE log (m TEXT);"
        "CREATE TRIGGER first AFTER INSERT ON t BEGIN INSERT INTO log VALUES ('1'); END;"
        "CREATE TEMP TRIGGER passing AFTER INSERT ON t BEGIN SELECT 1; END;"
        "CREATE TRIGGER \"second one\" BEFORE DELETE ON log BEGIN SELECT 1; END;"
        "PRAGMA ignore_check_constraints = 1;"
        "INSERT INTO t VALUES (1, 5), (2, 50), (3, NULL), (4, 70);");
    source_ = std::make_unique<CZelSQLiteSource>(folder_.Path("rules.db"));
    table_ = source_->ReadTables()[0];
  }

  zeltest::TempDir folder_;
  std::unique_ptr<CZelSQLiteSource> source_;
  ZelSourceTable table_;
};

TEST_F(SourceRulesTest, ListsTheTriggersOfTheDatabaseInCreationOrder) {
  std::vector<std::string> lines;
  for (const ZelSourceTrigger& trigger : ReadSourceTriggers(*source_)) {
    // The first 14 characters are exactly "CREATE TRIGGER", enough to show that the statement's
    // text came along.
    lines.push_back(trigger.name + " on " + trigger.table + ": " + trigger.sql.substr(0, 14));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"first on t: CREATE TRIGGER",
                                             "second one on log: CREATE TRIGGER"}));
}

TEST_F(SourceRulesTest, CountsTheRowsThatBreakACheckNullPassing) {
  // Of 5, 50, NULL and 70, the values 50 and 70 make the condition false. NULL < 10 is NULL, which
  // a CHECK accepts, so the count is 2.
  EXPECT_EQ(CountRowsBreakingCheck(*source_, table_, "v < 10"), 2);
  EXPECT_EQ(CountRowsBreakingCheck(*source_, table_, "v < 100"), 0);
}

TEST_F(SourceRulesTest, ACheckSQLiteCannotEvaluateIsAnErrorNamingTheTable) {
  try {
    CountRowsBreakingCheck(*source_, table_, "no_such_function(v)");
    FAIL() << "no error";
  } catch (const CZelHostError& error) {
    EXPECT_NE(std::string(error.what()).find("\"t\""), std::string::npos) << error.what();
  }
  // Text after the condition never runs as a statement of its own.
  EXPECT_THROW(CountRowsBreakingCheck(*source_, table_, "1); DELETE FROM t; SELECT (1"),
               CZelHostError);
}

}  // namespace
