// What the script must do on the oldest servers planned for, shown on the private MariaDB:
// with the COMPACT row format (the default of MySQL 5.6 and MariaDB before 10.2.2) one index
// column takes 767 bytes, and the script that the host plans for those servers runs there while
// the one planned for newer servers is refused; and a NOT NULL number column left unset in an
// INSERT gets the library's default 0, which the server in its strict mode takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/host_command.h"
#include "e2e/process_runner.h"
#include "e2e/script_model.h"
#include "e2e/sqlite_database.h"
#include "frame/library.h"

namespace zel_e2e {
namespace {

class OldestServerTest : public E2eTest {
 protected:
  void TearDown() override {
    if (server_ != nullptr) server_->RunSql("SET GLOBAL innodb_default_row_format = 'dynamic';");
  }

  // Converts `source` with the host and `options` into `script`.
  ProcessResult Convert(const std::string& source, const std::string& script,
                        const std::vector<std::string>& options) {
    const std::string password_file = E2eEnvironment::php()->folder() + "/oldest_password";
    WritePasswordFile(password_file);
    std::vector<std::string> argv = HostConvertCommand(source, script, *server_, password_file);
    // The planned text is what this test reads: one script.
    argv.insert(argv.end(), {"--drop-database", "--format", "script"});
    argv.insert(argv.end(), options.begin(), options.end());
    return RunProcess(argv);
  }
};

TEST_F(OldestServerTest, KeysPlannedFor767BytesRunWithCompactRows) {
  const std::string source = E2eEnvironment::php()->folder() + "/oldest.db";
  std::filesystem::remove(source);
  {
    SqliteDatabase db(source);
    db.Exec(
        "CREATE TABLE person (id INTEGER PRIMARY KEY, name TEXT UNIQUE, code TEXT, note TEXT);"
        "CREATE INDEX person_code ON person (code, note);");
    db.Exec("INSERT INTO person VALUES (1, '" + std::string(300, 'a') + "', 'c1', 'n'), (2, '" +
            std::string(299, 'a') + "b', 'c2', 'n');");
  }
  ASSERT_NO_THROW(server_->Query("SET GLOBAL innodb_default_row_format = 'compact';"));

  const std::string planned = ScriptPath("oldest_planned.php");
  ProcessResult convert = Convert(source, planned, {"--min-server", "mysql-5.6,mariadb-10.1"});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  // 191 characters of utf8mb4 in 767 bytes; the two names share them, so the key loses UNIQUE.
  EXPECT_NE(convert.err.find("its indexes cover the first 191 characters"), std::string::npos)
      << convert.err;
  EXPECT_NE(convert.err.find("\"sqlite_autoindex_person_1\" of the table \"person\" holds values "
                             "that SQLite keeps apart but MySQL takes as one"),
            std::string::npos)
      << convert.err;
  ProcessResult run = E2eEnvironment::php()->RunFile(planned);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("Error:"), std::string::npos) << run.out;
  EXPECT_EQ(Rows("SELECT id, LENGTH(name), code FROM person ORDER BY id;"),
            "1\t300\tc1\n2\t300\tc2\n");
  EXPECT_EQ(Rows("SELECT ROW_FORMAT FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                 "DATABASE() AND TABLE_NAME = 'person';"),
            "Compact\n");
  EXPECT_EQ(Rows("SELECT INDEX_NAME, SUB_PART FROM information_schema.STATISTICS WHERE "
                 "TABLE_SCHEMA = DATABASE() AND COLUMN_NAME = 'name';"),
            "sqlite_autoindex_person_1\t191\n");

  // Planned for the default servers, the same key is refused on these.
  const std::string newer = ScriptPath("oldest_newer.php");
  convert = Convert(source, newer, {});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  run = E2eEnvironment::php()->RunFile(newer);
  EXPECT_NE(run.out.find("767"), std::string::npos) << run.out;
}

// A single script planned for servers newer than this one stops before its first change, with a
// sentence: the drop it was asked for does not happen and no table is made.
TEST_F(OldestServerTest, AServerOlderThanPlannedForStopsTheScriptBeforeItsFirstChange) {
  const std::string source = E2eEnvironment::php()->folder() + "/newer_only.db";
  std::filesystem::remove(source);
  SqliteDatabase(source).Exec("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (1);");
  const std::string script = ScriptPath("newer_only.php");
  ProcessResult convert = Convert(source, script, {"--min-server", "mysql-8.0,mariadb-99.0"});
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  server_->ResetDatabase();
  ASSERT_NO_THROW(server_->Query("CREATE TABLE kept (a INT);"));

  ProcessResult run = E2eEnvironment::php()->RunFile(script);
  EXPECT_NE(run.out.find("this script was converted for MySQL 8.0.0 or later or MariaDB 99.0.0 "
                         "or later: use such a server, or convert again with a --min-server "
                         "that includes this one."),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Rows("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                 "DATABASE() ORDER BY TABLE_NAME;"),
            "kept\n");
}

TEST_F(OldestServerTest, AnUnsetNotNullNumberColumnGetsZero) {
  ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  const std::string path = ScriptPath("unset_number.php");
  {
    CZelMySQLPHPDatabaseConnection connection;
    OpenScript(connection, path, server_->port(), ScriptOptions{});
    CZelMySQLPHPTableSet tables;
    tables.Create(&connection);
    auto info = MakeTable(u"counter");
    AddField(*info, u"name", u"varchar(20)", 1);
    AddField(*info, u"hits", u"int", 0, ZelString());  // no default given: the library's "0"
    AddField(*info, u"ok", u"bool", 0, ZelString());
    AddField(*info, u"score", u"double", 1);  // NULL, as the host says so
    tables.AddTableEx(info.get(), 0);
    CZelMySQLPHPTable table;
    table.Create(&tables, u"counter");
    CZelMySQLPHPRecordset rows;
    rows.Create(&table, 0);
    CZelVariant name(u"first", dtString);
    rows.AddNew();
    rows.SetFieldValue(u"name", &name);
    rows.Update(1);
    connection.CloseFile();
  }
  ZelMySQLPHPDestroy();
  ProcessResult run = E2eEnvironment::php()->RunFile(path, ShimPath());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("Error:"), std::string::npos) << run.out;
  EXPECT_EQ(Rows("SELECT name, hits, ok, score FROM counter;"), "first\t0\t0\tNULL\n");
  EXPECT_EQ(Rows("SELECT COLUMN_NAME, COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE "
                 "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'counter' ORDER BY ORDINAL_POSITION;"),
            "name\tNULL\nhits\t0\nok\t0\nscore\tNULL\n");
}

}  // namespace
}  // namespace zel_e2e
