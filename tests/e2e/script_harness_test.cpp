// Hand-written scripts in the shape that the script writer produces (header, connect-and-select
// block, drop and create of the database with the version probe, wrapped statements), run by
// PHP against the private server: what they echo and what arrives in the database.
#include <gtest/gtest.h>

#include "e2e/e2e_test.h"

namespace zel_e2e {
namespace {

using ScriptHarnessTest = E2eTest;

const char* const kOpening =
    "Connecting to MySQL server.Database exists. Deleting.<BR>Creating database.<BR>";

TEST_F(ScriptHarnessTest, CreatesTableAndInsertsRows) {
  ProcessResult run = RunScript(LoadScript("create_and_insert.php"), "create_and_insert.php");
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  // The single line feed after "?>" is output; PHP swallows the one right after the tag.
  EXPECT_EQ(run.out, std::string(kOpening) + "Creating table `fruit`.<BR>\n");

  EXPECT_EQ(Rows("SELECT `id`, `name`, `price` FROM `fruit` ORDER BY `id`;"),
            "1\tapple\t1.25\n"
            "2\tpear's\t0.50\n"
            "3\tback\\\\slash\tNULL\n"
            "4\tGr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC\t3.00\n"
            "5\tNULL\t10.50\n");
  // The version probe chose the charset clause and the table got the engine of the script.
  EXPECT_EQ(Rows("SELECT ENGINE, TABLE_COLLATION FROM information_schema.TABLES"
                 " WHERE TABLE_SCHEMA = 'zel_e2e' AND TABLE_NAME = 'fruit';"),
            "InnoDB\tutf8mb3_general_ci\n");
}

TEST_F(ScriptHarnessTest, StopsAtTheFirstFailingStatement) {
  ProcessResult run = RunScript(LoadScript("stop_at_failure.php"), "stop_at_failure.php");
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  // The third statement (a duplicate key) ends the script with the server's error text; the
  // later insert and the later table with its echo never run.
  EXPECT_EQ(run.out, std::string(kOpening) +
                         "Creating table `item`.<BR>Error: Duplicate entry '1' for key 'PRIMARY'");
  EXPECT_EQ(Rows("SELECT `id`, `label` FROM `item` ORDER BY `id`;"), "1\tfirst\n");
  EXPECT_EQ(Rows("SHOW TABLES;"), "item\n");
}

// The password line of the header, the server's password being it's\secret.
struct PasswordCase {
  const char* name;
  const char* line;  // as written in the script
  int exit_code;
  const char* out;
  bool connected;
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class PasswordLineTest : public E2eTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordLineTest, ConnectsOnlyWithThePasswordWrittenByThePhpStringRule) {
  const PasswordCase& c = GetParam();
  std::string script = LoadScript("connect.php");
  const std::string written = "$userPass = 'it\\'s\\\\secret';";
  size_t at = script.find(written);
  ASSERT_NE(at, std::string::npos);
  script.replace(at, written.size(), c.line);

  ProcessResult run = RunScript(script, std::string("connect_") + c.name + ".php");
  EXPECT_EQ(run.exit_code, c.exit_code) << run.Describe() << "\n" << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(Rows("SHOW TABLES;"), c.connected ? "connected\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Header, PasswordLineTest,
    ::testing::Values(
        // Backslashes doubled, then each apostrophe preceded by a backslash.
        PasswordCase{"escaped", "$userPass = 'it\\'s\\\\secret';", 0,
                     "Connecting to MySQL server.\n", true},
        // A wrong password reaches the server, whose refusal is echoed after "Error:".
        PasswordCase{"wrong", "$userPass = 'it\\'s\\\\Secret';", 0,
                     "Connecting to MySQL server.Error: Access denied for user "
                     "'zel_e2e_user'@'127.0.0.1' (using password: YES)",
                     false},
        // Without the rule the apostrophe ends the PHP string: the script does not even parse.
        PasswordCase{"unescaped", "$userPass = 'it's\\secret';", 255, "", false}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace zel_e2e
