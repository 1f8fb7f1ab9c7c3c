// A script written by the library whose third statement fails, for each kind of statement the
// writers make and for both PHP options: it stops at that statement, prints the server's error
// after "Error:", and no later statement runs (neither its echo nor its effect). Echo texts and
// the server's error reach the page HTML-escaped, so markup in names and values stays text.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "e2e/e2e_test.h"
#include "e2e/script_model.h"
#include "frame/library.h"
#include "script/mysql_command.h"

namespace zel_e2e {
namespace {

// The table of the first two statements: `t` (`id` INT primary key, `v` VARCHAR(5)).
std::unique_ptr<CZelMySQLPHPTableInfo> MakeT() {
  auto t = MakeTable(u"t");
  AddField(*t, u"id", u"int", 0);
  AddField(*t, u"v", u"varchar(5)", 1);
  AddIndex(*t, u"PRIMARY", 1, 0, {u"id"});
  return t;
}

struct FailureCase {
  const char* name;
  // Writes the failing third statement.
  std::function<void(CZelMySQLPHPTableSet&, CZelMySQLPHPCommand&)> third;
  // What the script echoes for the third statement before it runs, and the server's error, as
  // the page holds them.
  const char* echo;
  const char* error;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailureCases[] = {
    {"insert_duplicate_key",
     [](CZelMySQLPHPTableSet& tables, CZelMySQLPHPCommand&) {
       InsertRows(tables, u"t", {{CZelVariant(1, dtNumber), CZelVariant(u"again", dtString)}},
                  false);
     },
     "", "Duplicate entry &#039;1&#039; for key &#039;PRIMARY&#039;"},
    // A multi-row INSERT fails as a whole: its first, valid row does not arrive either.
    {"bulk_insert_too_long",
     [](CZelMySQLPHPTableSet& tables, CZelMySQLPHPCommand&) {
       InsertRows(tables, u"t",
                  {{CZelVariant(2, dtNumber), CZelVariant(u"fits", dtString)},
                   {CZelVariant(3, dtNumber), CZelVariant(u"too long", dtString)}},
                  true);
     },
     "", "Data too long for column &#039;v&#039; at row 2"},
    {"create_existing_table",
     [](CZelMySQLPHPTableSet& tables, CZelMySQLPHPCommand&) {
       tables.AddTableEx(MakeT().get(), 0);
     },
     "Creating table `t`.<BR>", "Table &#039;t&#039; already exists"},
    // Markup in a name: in the echo text and in the server's error.
    {"create_table_named_with_markup",
     [](CZelMySQLPHPTableSet& tables, CZelMySQLPHPCommand&) {
       auto table = MakeTable(u"<script>alert(1)</script>");
       AddField(*table, u"id", u"int", 0);
       AddField(*table, u"id", u"int", 0);
       tables.AddTableEx(table.get(), 0);
     },
     "Creating table `&lt;script&gt;alert(1)&lt;/script&gt;`.<BR>",
     "Duplicate column name &#039;id&#039;"},
    {"insert_into_a_name_with_markup",
     [](CZelMySQLPHPTableSet&, CZelMySQLPHPCommand& command) {
       command.ExecuteSQL(u"INSERT INTO `<b>x</b>` VALUES (1);");
     },
     "", "Table &#039;zel_e2e.&lt;b&gt;x&lt;/b&gt;&#039; doesn&#039;t exist"},
    {"command_syntax_error",
     [](CZelMySQLPHPTableSet&, CZelMySQLPHPCommand& command) {
       command.ExecuteSQL(u"INSERT INTO `t` VALUE 'x';");
     },
     "",
     "You have an error in your SQL syntax; check the manual that corresponds to your MariaDB "
     "server version for the right syntax to use near &#039;&#039;x&#039;&#039; at line 1"},
};

class StopAtFailureTest : public E2eTest,
                          public ::testing::WithParamInterface<std::tuple<FailureCase, bool>> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  }
  void TearDown() override { ZelMySQLPHPDestroy(); }
};

TEST_P(StopAtFailureTest, StopsAtTheThirdStatementWithTheServersError) {
  const auto& [c, mysqli_compat] = GetParam();
  const std::string path =
      ScriptPath(std::string("stop_") + c.name + (mysqli_compat ? "_mysqli" : "_shim") + ".php");
  {
    CZelMySQLPHPDatabaseConnection connection;
    ScriptOptions options;
    options.mysqli_compat = mysqli_compat ? 1 : 0;
    OpenScript(connection, path, server_->port(), options);
    connection.NewDB(zel::FromUtf8(MariaDbServer::kDatabase));
    CZelMySQLPHPTableSet tables;
    tables.Create(&connection);
    CZelMySQLPHPCommand command;
    command.Create(&connection);

    // 1 and 2: the table and its first row.
    tables.AddTableEx(MakeT().get(), 0);
    InsertRows(tables, u"t", {{CZelVariant(1, dtNumber), CZelVariant(u"a", dtString)}}, false);
    // 3: fails.
    c.third(tables, command);
    // 4 to 6: a row, a table and a command that must not run.
    InsertRows(tables, u"t", {{CZelVariant(4, dtNumber), CZelVariant(u"later", dtString)}}, false);
    auto later = MakeTable(u"later");
    AddField(*later, u"id", u"int", 0);
    tables.AddTableEx(later.get(), 0);
    command.ExecuteSQL(u"CREATE TABLE `later_command` (`id` INT);");
    connection.CloseFile();
  }

  // Without the PHP option the old mysql_* functions come from the shim; with it the script
  // brings its own and runs on the plain PHP.
  ProcessResult run =
      E2eEnvironment::php()->RunFile(path, mysqli_compat ? std::string() : ShimPath());
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, std::string("Connecting to MySQL server.Creating table `t`.<BR>") + c.echo +
                         "Error: " + c.error);
  EXPECT_EQ(Rows("SELECT `id`, `v` FROM `t` ORDER BY `id`;"), "1\ta\n");
  EXPECT_EQ(Rows("SHOW TABLES;"), "t\n");
}

INSTANTIATE_TEST_SUITE_P(Statements, StopAtFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kFailureCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<FailureCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_mysqli" : "_shim");
                         });

}  // namespace
}  // namespace zel_e2e
