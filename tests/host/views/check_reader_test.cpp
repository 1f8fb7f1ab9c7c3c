/*
 * Follows CHECK constraints from SQLite to MySQL in three stages: reading them out of CREATE TABLE
 * text, rewriting a single expression, and converting whole databases into ALTER TABLE statements
 * and warnings. Each stage has a helper that flattens its result into strings, so that a case
 * compares plain text and a failure shows what differed. The last stage also depends on the rows,
 * the foreign keys and the oldest servers the script is planned for.
 */
#include "host/views/check_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/views/row_expression.h"
#include "host/views/source_collations.h"
#include "views/converted_target.h"

namespace {

// The checks of CREATE TABLE text, one line each: "name|column|expression".
std::vector<std::string> Checks(const std::string& sql) {
  std::vector<std::string> lines;
  for (const ZelSqlCheck& check : ParseTableChecks(sql)) {
    // A part that is absent leaves its field empty: an unnamed column check gives "|a|a > 0", an
    // unnamed table check "||b >= a".
    lines.push_back(check.name + "|" + check.column + "|" + check.expression);
  }
  return lines;
}

struct ParseCase {
  // Also serves as the suffix of the test's name, so it must be unique and made of letters and
  // digits, without spaces.
  const char* name;
  const char* sql;
  std::vector<std::string> expected;
};
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseTableChecksTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTableChecksTest, ReadsTheChecksAsWritten) {
  EXPECT_EQ(Checks(GetParam().sql), GetParam().expected) << GetParam().sql;
}

// The outer parentheses of a CHECK are dropped and everything inside is kept as written, line
// breaks and quotes included. Column and constraint names lose their quotes or brackets, so [both]
// is read as both. A CONSTRAINT name belongs to the constraint right after it: nn goes to NOT
// NULL, and the CHECK that follows stays unnamed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTableChecksTest,
    testing::Values(
        ParseCase{"ColumnCheck", "CREATE TABLE t (a INT CHECK (a > 0))", {"|a|a > 0"}},
        ParseCase{"NamedColumnCheckAfterOtherConstraints",
                  "CREATE TABLE t (b TEXT NOT NULL CONSTRAINT short CHECK (length(b) < 5) "
                  "DEFAULT 'x')",
                  {"short|b|length(b) < 5"}},
        ParseCase{"ConstraintNameOfAnotherKindIsNotTaken",
                  "CREATE TABLE t (a INT CONSTRAINT nn NOT NULL CHECK (a <> 1))",
                  {"|a|a <> 1"}},
        ParseCase{"TableChecks",
                  "CREATE TABLE t (a, b, CHECK (a < (b + 1)), CONSTRAINT [both] CHECK(a<>b))",
                  {"||a < (b + 1)", "both||a<>b"}},
        ParseCase{"QuotedColumnAndTwoChecksOnIt",
                  "CREATE TABLE t (\"odd name\" INT CHECK (\"odd name\" > 0) CHECK (\"odd "
                  "name\" < 9))",
                  {"|odd name|\"odd name\" > 0", "|odd name|\"odd name\" < 9"}},
        ParseCase{"WordsInStringsAndTypesAreNoChecks",
                  "CREATE TABLE t (a VARCHAR(10) DEFAULT 'CHECK (x)', b DECIMAL(5, 2))",
                  {}},
        ParseCase{"MultiLineExpressionKeepsItsText",
                  "CREATE TABLE t (a INT,\n  CHECK (a IN (1,\n 2)) -- comment\n)",
                  {"||a IN (1,\n 2)"}},
        ParseCase{"KeysAroundChecks",
                  "CREATE TABLE t (a INT PRIMARY KEY, b INT REFERENCES p (id) ON DELETE "
                  "CASCADE, UNIQUE (a, b), CHECK (b >= a)) WITHOUT ROWID",
                  {"||b >= a"}},
        ParseCase{"VirtualTable", "CREATE VIRTUAL TABLE t USING fts5(a, b)", {}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ParseTableChecks, RefusesATextWhoseParenthesesDoNotClose) {
  // The one closing parenthesis ends the CHECK, so the column list stays open. The whole text is
  // refused, although the check itself could be read.
  EXPECT_THROW(ParseTableChecks("CREATE TABLE t (a INT CHECK (a > 0)"), CZelSqlReadError);
}

// Expressions of a CHECK over one table, its columns bare. (Their MySQL forms are the view
// reader's; these cases show what a CHECK adds to it.)
class CheckExpressionTest : public testing::Test {
 protected:
  // Gives the MySQL text, or the message behind "error: ", so one expected string covers both
  // outcomes.
  std::string Read(const std::string& expression) {
    ZelRowExpression out;
    std::string error;
    ZelRowExpressionRules rules;
    // Under these rules the cases expect columns without their table, as orders.customer_id
    // becomes `customer_id`, and expect CURRENT_TIMESTAMP to be refused.
    rules.bare_columns = true;
    rules.deterministic = true;
    CZelSourceCollations collations;
    // The collations come from the converted table itself. They decide whether a comparison of
    // texts can be written: note is compared through casts, label and code are refused.
    AddSourceCollations(converted_.Plan().tables.at(0).source, collations);
    if (!ReadRowExpression(expression, {{"orders", ""}}, *converted_.Target().database, collations,
                           rules, out, error)) {
      return "error: " + error;
    }
    return zel::ToUtf8(out.text);
  }

  // The columns cover what the cases need: a name with a backtick, which must be doubled in MySQL,
  // and texts under the default, NOCASE and RTRIM collations.
  zeltest::ConvertedTarget converted_{
      "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INT, total INT, note TEXT, "
      "\"odd`name\" INT, label TEXT COLLATE NOCASE, code TEXT COLLATE RTRIM);"};
};

struct ExpressionCase {
  const char* expression;
  const char* expected;
};

constexpr const char* kMixedComparison =
    "error: A comparison of a value of mixed or unknown kind with a text cannot be converted "
    "(MySQL compares them otherwise than SQLite).";

TEST_F(CheckExpressionTest, WritesFaithfulExpressionsAndRefusesTheOthers) {
  // SQLite's length() counts the characters of a text while MySQL's LENGTH() counts bytes, hence
  // CHAR_LENGTH. The case "total > 0) OR (1" would turn into valid SQL if it were merely put
  // between parentheses, so the expression has to be parsed on its own.
  const ExpressionCase cases[] = {
      {"total > 0", "`total` > 0"},
      {"total BETWEEN 0 AND 100 AND note IS NOT NULL",
       "`total` BETWEEN 0 AND 100 AND `note` IS NOT NULL"},
      {"orders.customer_id IN (1, 2) OR \"odd`name\" IS NULL",
       "`customer_id` IN (1,2) OR `odd``name` IS NULL"},
      {"length(note) <= 10", "CHAR_LENGTH(`note`) <= 10"},
      {"typeof(total) = 'integer'", "error: The function typeof() cannot be converted."},
      {"note GLOB 'a*'", "error: GLOB cannot be converted."},
      {"count(*) > 0",
       "error: The aggregate function count() cannot be converted: the expression is one of a "
       "single row."},
      {"total < CURRENT_TIMESTAMP",
       "error: CURRENT_TIMESTAMP changes from one moment to the next, which MySQL does not take "
       "in a CHECK constraint."},
      {"missing > 0",
       "error: The column \"missing\" is not found in the tables that the view reads."},
      {"total > (SELECT 1)", "error: A sub-query cannot be converted."},
      {"total > 0) OR (1", "error: Syntax error near \")\"."},
      {"total AS t", "error: The text is not one expression."},
      // A text of another collation than BINARY compares as in a view: not at all.
      {"note <> 'x'", "CAST(`note` AS BINARY) <> CAST('x' AS BINARY)"},
      {"label <> 'x'", kMixedComparison},
      {"code = 'x' OR label IS NULL", kMixedComparison},
      {"label IS NOT NULL AND code IS NOT NULL", "`label` IS NOT NULL AND `code` IS NOT NULL"},
  };
  for (const ExpressionCase& c : cases) EXPECT_EQ(Read(c.expression), c.expected) << c.expression;
}

// Whole conversions: the checks of a database read into its target.
struct TargetChecks {
  std::vector<std::string> statements;
  std::vector<std::string> warnings;
};

// Without a floor argument the defaults apply, which the last test shows to be MySQL 5.7.9 and
// MariaDB 10.2.2.
TargetChecks ReadChecks(const std::string& sql, const ZelServerFloor& floor = ZelServerFloor{}) {
  zeltest::ConvertedTarget converted(sql);
  TargetChecks result;
  // Fills the checks of the target and the warnings, so it has to run before the loop below reads
  // them.
  ReadTargetChecks(converted.Target(), converted.Plan(), converted.Source(), floor,
                   result.warnings);
  for (const ZelAfterRowsStatement& statement : converted.Target().checks) {
    result.statements.push_back(zel::ToUtf8(statement.sql));
  }
  return result;
}

// From these versions on servers enforce CHECK constraints, so the warning about ignored ones does
// not appear and tests can compare the whole list of warnings. The MySQL version makes the
// difference, as the default MariaDB floor is 10.2.2 too.
ZelServerFloor Enforcing() {
  ZelServerFloor floor;
  floor.mysql = ZelServerVersion{8, 0, 16};
  floor.mariadb = ZelServerVersion{10, 2, 2};
  return floor;
}

TEST(ReadTargetChecks, NamesEachAsMySQLWouldAndAddsItAfterTheRows) {
  // The row of item satisfies its three checks (2.5 >= 0, 3 > 0, 2.5 * 3 = 7.5 < 1000), so none is
  // left out on account of the data.
  TargetChecks checks = ReadChecks(
      "CREATE TABLE item (id INTEGER PRIMARY KEY, price REAL CHECK (price >= 0), qty INT "
      "CONSTRAINT positive CHECK (qty > 0), CHECK (price * qty < 1000));"
      "CREATE TABLE other (n INT CONSTRAINT positive CHECK (n > 0));"
      "INSERT INTO item VALUES (1, 2.5, 3);",
      Enforcing());
  // Only made names use up numbers: "positive" stands between the two unnamed checks of item, and
  // these still become item_chk_1 and item_chk_2.
  EXPECT_EQ(checks.statements,
            (std::vector<std::string>{
                "ALTER TABLE `item` ADD CONSTRAINT `item_chk_1` CHECK (`price` >= 0);",
                "ALTER TABLE `item` ADD CONSTRAINT `positive` CHECK (`qty` > 0);",
                "ALTER TABLE `item` ADD CONSTRAINT `item_chk_2` CHECK (`price` * `qty` < 1000);",
                "ALTER TABLE `other` ADD CONSTRAINT `other_chk_1` CHECK (`n` > 0);"}));
  // MySQL keeps CHECK names per database: the second "positive" takes a made name.
  EXPECT_EQ(checks.warnings,
            std::vector<std::string>{
                "The CHECK constraint \"positive\" of the table \"other\" is written as "
                "\"other_chk_1\": another CHECK constraint of the database, or a foreign key of "
                "the table, has that name."});
}

TEST(ReadTargetChecks, LeavesOutWithAWarningWhatMySQLCannotHoldOrTheRowsBreak) {
  TargetChecks checks = ReadChecks(
      "CREATE TABLE p (id INTEGER PRIMARY KEY);"
      "CREATE TABLE t (id INTEGER PRIMARY KEY CHECK (id > 0), kind TEXT CHECK (typeof(kind) = "
      "'text'), pid INT REFERENCES p (id) ON DELETE SET NULL, v INT CONSTRAINT small CHECK (v < "
      "10), CHECK (pid <> 5));"
      "PRAGMA ignore_check_constraints = 1;"
      "INSERT INTO p VALUES (1);"
      "INSERT INTO t VALUES (1, 'a', 1, 20), (2, 'b', 1, 30);",
      Enforcing());
  EXPECT_EQ(checks.statements, std::vector<std::string>{});
  // The warnings follow the order in which the checks are declared, the table check last.
  EXPECT_EQ(checks.warnings,
            (std::vector<std::string>{
                "The unnamed CHECK constraint \"id > 0\" of the table \"t\" is left out: it "
                "reads the column \"id\", which is AUTO_INCREMENT, and MySQL takes no such column "
                "in a CHECK constraint.",
                "The unnamed CHECK constraint \"typeof(kind) = 'text'\" of the table \"t\" is "
                "left out: The function typeof() cannot be converted.",
                "The CHECK constraint \"small\" of the table \"t\" is left out: 2 rows of the "
                "table break it in SQLite (written while its checks were off), so the server "
                "would refuse it.",
                "The unnamed CHECK constraint \"pid <> 5\" of the table \"t\" is left out: it "
                "reads the column \"pid\", which the foreign key \"t_ibfk_1\" changes by its ON "
                "UPDATE or ON DELETE action, and MySQL does not take both."}));
}

// A CHECK over a NOCASE column is read as a view over it is: SQLite's NOCASE comparison is left
// out, what does not compare its texts is written.
TEST(ReadTargetChecks, ReadsColumnsOfOtherCollationsAsAViewDoes) {
  // The row satisfies both checks, so the first is left out for its collation alone. It uses up no
  // number: the second check becomes t_chk_1.
  TargetChecks checks = ReadChecks(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE CHECK (name <> 'x') "
      "CHECK (name IS NOT NULL));"
      "INSERT INTO t VALUES (1, 'a');",
      Enforcing());
  EXPECT_EQ(checks.statements,
            std::vector<std::string>{
                "ALTER TABLE `t` ADD CONSTRAINT `t_chk_1` CHECK (`name` IS NOT NULL);"});
  EXPECT_EQ(checks.warnings,
            std::vector<std::string>{
                "The unnamed CHECK constraint \"name <> 'x'\" of the table \"t\" is left out: "
                "A comparison of a value of mixed or unknown kind with a text cannot be "
                "converted (MySQL compares them otherwise than SQLite)."});
}

// Two checks give two statements but a single warning, and a table without checks gives none, even
// with the same old servers in the plan.
TEST(ReadTargetChecks, WarnsOnceThatOlderServersIgnoreThem) {
  TargetChecks checks = ReadChecks("CREATE TABLE t (a INT CHECK (a > 0), b INT CHECK (b > 0));");
  ASSERT_EQ(checks.statements.size(), 2u);
  EXPECT_EQ(checks.warnings,
            std::vector<std::string>{
                "The CHECK constraints are written, but servers older than MySQL 8.0.16 or "
                "MariaDB 10.2.1 parse them and ignore them, and the script is planned for MySQL "
                "5.7.9 and MariaDB 10.2.2."});
  EXPECT_EQ(ReadChecks("CREATE TABLE t (a INT);").warnings, std::vector<std::string>{});
}

}  // namespace
