// Scripts written by the library's script writer (header, database statements, wrapped
// statements), run by PHP against the private server, for each line-feed and quoting choice.
#include <gtest/gtest.h>

#include "e2e/e2e_test.h"
#include "zelmysqlphp.h"

namespace zel_e2e {
namespace {

struct WriterCase {
  const char* name;
  int line_feed_windows;
  int backquotes;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class LibraryScriptTest : public E2eTest, public ::testing::WithParamInterface<WriterCase> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  }
  void TearDown() override { ZelMySQLPHPDestroy(); }
};

TEST_P(LibraryScriptTest, WrittenScriptBuildsTheDatabaseAndStopsAtTheFirstFailure) {
  const WriterCase& c = GetParam();
  const std::string path = ScriptPath(std::string("library_") + c.name + ".php");
  const ZelString table = u"fruit";
  {
    CZelMySQLPHPDatabaseConnection connection;
    connection.Create(zel::FromUtf8(path), zel::FromUtf8(MariaDbServer::kDatabase),
                      zel::FromUtf8(MariaDbServer::kHost), static_cast<uint32_t>(server_->port()),
                      zel::FromUtf8(MariaDbServer::kUser), zel::FromUtf8(MariaDbServer::kPassword),
                      c.line_feed_windows, c.backquotes, /*comments*/ 1, /*create_new*/ 1);
    connection.DeleteDB(zel::FromUtf8(MariaDbServer::kDatabase), 0);
    connection.NewDB(zel::FromUtf8(MariaDbServer::kDatabase));
    const int quoted = connection.IsVer_3_23_6();
    connection.WriteComment(zel::msg::kCommentTableStructure, table);
    connection.WriteQuery(
        u"CREATE TABLE " + zel::QuoteIdentifier(table, quoted) + u" (" +
            connection.GetLineFeedChars() + u"  " + zel::QuoteIdentifier(u"id", quoted) +
            u" INT NOT NULL," + connection.GetLineFeedChars() + u"  " +
            zel::QuoteIdentifier(u"name", quoted) + u" VARCHAR(40) NULL DEFAULT NULL," +
            connection.GetLineFeedChars() + u"  PRIMARY KEY (" +
            zel::QuoteIdentifier(u"id", quoted) + u")" + connection.GetLineFeedChars() + u")",
        u"InnoDB", u"utf8", zel::Format(LoadMessageText(zel::msg::kEchoCreatingTable), {table}), 0);
    connection.WriteComment(zel::msg::kCommentDumpingData, table);
    // SQL literals as the value writer makes them: apostrophe and backslash after a backslash.
    connection.WriteQuery(
        u"INSERT INTO `fruit` (`id`,`name`) VALUES "
        u"(1,'O\\'Neil'),(2,'back\\\\slash'),(3,'\u20AC');",
        u"", 0);
    connection.WriteQuery(u"INSERT INTO `missing` (`id`) VALUES (1);", u"", 0);
    connection.WriteQuery(u"INSERT INTO `fruit` (`id`,`name`) VALUES (4,'later');", u"", 0);
    connection.CloseFile();
  }

  ProcessResult run = E2eEnvironment::php()->RunFile(path, ShimPath());
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Connecting to MySQL server.Database exists. Deleting.<BR>Creating database.<BR>"
            "Creating table `fruit`.<BR>Error: Table 'zel_e2e.missing' doesn't exist");
  EXPECT_EQ(Rows("SELECT `id`, `name` FROM `fruit` ORDER BY `id`;"),
            "1\tO'Neil\n2\tback\\\\slash\n3\t\xE2\x82\xAC\n");
}

INSTANTIATE_TEST_SUITE_P(
    Writer, LibraryScriptTest,
    ::testing::Values(WriterCase{"lf_backquotes", 0, 1}, WriterCase{"crlf_backquotes", 1, 1},
                      WriterCase{"lf_bare", 0, 0}, WriterCase{"crlf_bare", 1, 0}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel_e2e

namespace zel_e2e {
namespace {

// With the connection's mysqli option on, the script runs on a PHP without mysql_* functions
// and without the test shim; a failed statement still stops it with the server's error.
TEST_F(E2eTest, ScriptWithMysqliBlockRunsWithoutShim) {
  ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  const std::string path = ScriptPath("library_mysqli_block.php");
  {
    CZelMySQLPHPDatabaseConnection connection;
    connection.SetMysqliCompat(1);
    connection.Create(zel::FromUtf8(path), zel::FromUtf8(MariaDbServer::kDatabase),
                      zel::FromUtf8(MariaDbServer::kHost), static_cast<uint32_t>(server_->port()),
                      zel::FromUtf8(MariaDbServer::kUser), zel::FromUtf8(MariaDbServer::kPassword),
                      0, 1, 1, 1);
    connection.NewDB(zel::FromUtf8(MariaDbServer::kDatabase));
    connection.WriteQuery(u"CREATE TABLE `t` (`v` VARCHAR(10))", u"InnoDB", u"utf8mb4", u"", 0);
    connection.WriteQuery(u"INSERT INTO `t` VALUES ('a\\'b');", u"", 0);
    connection.WriteQuery(u"INSERT INTO `nope` VALUES (1);", u"", 0);
    connection.CloseFile();
  }
  ProcessResult run = E2eEnvironment::php()->RunFile(path, "");
  ZelMySQLPHPDestroy();
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.out,
            "Connecting to MySQL server.Error: Table 'zel_e2e.nope' doesn't exist");
  EXPECT_EQ(Rows("SELECT `v` FROM `t`;"), "a'b\n");
}

}  // namespace
}  // namespace zel_e2e
