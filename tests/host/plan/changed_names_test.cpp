/*
 * Carries a small database whose table, column, index and view names begin with a blank or a tab
 * through PlanConversion and BuildTargetDatabase, and compares the warnings of WarnChangedNames
 * with the exact list expected.
 */
#include "host/plan/changed_names.h"

#include <gtest/gtest.h>

#include "host_test_util.h"

namespace {

// The library's infos drop blanks at the ends of names; every name so changed is said.
TEST(ChangedNamesTest, NamesEveryNameTheTargetHoldsOtherwise) {
  zeltest::TempDir dir;
  std::string path = dir.Path("names.db");
  // The table plain and the columns b and x keep their names, so the exact list below also shows
  // that unchanged names bring no warning.
  zeltest::MakeDatabase(path,
                        "CREATE TABLE \" lead\"(\" a\" INT, b INT);"
                        "CREATE INDEX \" i\" ON \" lead\"(b);"
                        "CREATE TABLE plain(x);"
                        "CREATE VIEW \"\tv\" AS SELECT x FROM plain;");
  CZelSQLiteSource source(path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  ASSERT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
  ZelTargetOptions options;
  options.database = "shop";
  ZelTargetDatabase target = BuildTargetDatabase(plan, options);
  std::vector<std::string> warnings;
  WarnChangedNames(target, warnings);
  const std::string why =
      ": the names of the script lose the blanks, tabs and line breaks at their ends.";
  // The tab comes out as the visible text \x09, while blanks stand as they are.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "The table \" lead\" is written as \"lead\"" + why,
                          "The column \" a\" of the table \" lead\" is written as \"a\"" + why,
                          "The index \" i\" of the table \" lead\" is written as \"i\"" + why,
                          "The view \"\\x09v\" is written as \"v\"" + why}));
}

}  // namespace
