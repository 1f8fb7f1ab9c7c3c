// CHECK constraints and triggers converted by the command-line host and run by PHP on the
// private server: a CHECK the server then enforces, triggers that did not fire during the load
// and, fired afterwards, change the same rows as in SQLite, and a CHECK that the rows break,
// left out with a warning while the script runs to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/canonical_dump.h"
#include "e2e/e2e_test.h"
#include "e2e/host_command.h"
#include "e2e/mariadb_dump.h"
#include "e2e/process_runner.h"
#include "e2e/runner_output.h"
#include "e2e/source_comparison.h"
#include "e2e/sqlite_database.h"

namespace zel_e2e {
namespace {

class ChecksAndTriggers : public E2eTest {
 protected:
  std::string Path(const std::string& file) const {
    return E2eEnvironment::php()->folder() + "/" + file;
  }

  // Makes the SQLite source `name`.db from `sql`, converts it into `name`.php and runs that.
  // Returns the host's standard error (its warnings); fails the test when a step fails.
  std::string ConvertAndRun(const std::string& name, const std::string& sql) {
    const std::string source = Path(name + ".db");
    const std::string script = Path(name + ".php");
    const std::string password_file = Path("password");
    std::filesystem::remove(source);
    SqliteDatabase(source).Exec(sql);
    WritePasswordFile(password_file);
    std::vector<std::string> argv = HostConvertCommand(source, script, *server_, password_file);
    argv.push_back("--drop-database");
    ProcessResult convert = RunProcess(argv);
    EXPECT_EQ(convert.exit_code, 0) << convert.Describe() << "\n" << convert.err;
    // The host's default output, the runner, run to its end from PHP's command line.
    ProcessResult run = RunRunnerCommandLine(script, {"--drop-database"});
    EXPECT_EQ(run.exit_code, 0) << run.Describe() << "\n" << run.err;
    EXPECT_EQ(run.out.find("Error:"), std::string::npos) << run.out;
    return convert.err;
  }

  // The differences between the rows of every table of the source and of the target.
  std::vector<std::string> Differences(const std::string& name) const {
    return TableRowDifferences(SqliteDatabase(Path(name + ".db")).Dump(),
                               DumpMariaDb(*server_, MariaDbServer::kDatabase, {}));
  }

  // Runs `sql` on both sides: on the source with SQLite, on the target with the client.
  void RunOnBoth(const std::string& name, const std::string& sql) const {
    SqliteDatabase(Path(name + ".db")).Exec(sql);
    ProcessResult run = server_->RunSql(sql);
    EXPECT_EQ(run.exit_code, 0) << sql << "\n" << run.err;
  }
};

const char* const kLedger =
    "CREATE TABLE account (id INTEGER PRIMARY KEY, owner TEXT NOT NULL,"
    " balance INTEGER CONSTRAINT non_negative CHECK (balance >= 0), CHECK (length(owner) > 0));"
    "CREATE TABLE movement (id INTEGER PRIMARY KEY, account_id INTEGER REFERENCES account (id),"
    " amount INTEGER);"
    "CREATE TABLE audit (id INTEGER PRIMARY KEY, note TEXT, amount INTEGER);"
    "CREATE TRIGGER book AFTER INSERT ON movement BEGIN"
    " UPDATE account SET balance = balance + NEW.amount WHERE id = NEW.account_id;"
    " INSERT INTO audit (note, amount) VALUES ('booked', NEW.amount); END;"
    "CREATE TRIGGER guard BEFORE INSERT ON movement WHEN NEW.amount = 0 BEGIN"
    " SELECT RAISE(ABORT, 'empty movement'); END;"
    "INSERT INTO account VALUES (1, 'ann', 10), (2, 'bob', 0);"
    "INSERT INTO movement VALUES (1, 1, 5);";

TEST_F(ChecksAndTriggers, ArriveAfterTheRowsAndActAsInSQLite) {
  ConvertAndRun("ledger", kLedger);
  // The rows arrived as they are: the triggers did not fire for the load.
  EXPECT_EQ(Differences("ledger"), std::vector<std::string>{});
  EXPECT_EQ(server_->Query("SELECT CONSTRAINT_NAME FROM information_schema.CHECK_CONSTRAINTS"
                           " WHERE CONSTRAINT_SCHEMA = 'zel_e2e' ORDER BY CONSTRAINT_NAME"),
            "account_chk_1\nnon_negative\n");
  EXPECT_EQ(server_->Query("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS"
                           " WHERE TRIGGER_SCHEMA = 'zel_e2e' ORDER BY TRIGGER_NAME"),
            "book\nguard\n");

  // Fired now, the triggers change the same rows on both sides.
  RunOnBoth("ledger", "INSERT INTO movement (account_id, amount) VALUES (2, 7);");
  EXPECT_EQ(Differences("ledger"), std::vector<std::string>{});
  EXPECT_EQ(server_->Query("SELECT balance FROM account ORDER BY id"), "15\n7\n");

  // RAISE(ABORT, ...) became SIGNAL: the statement fails with SQLite's message.
  ProcessResult raised =
      server_->RunSql("INSERT INTO movement (account_id, amount) VALUES (1, 0);");
  EXPECT_NE(raised.exit_code, 0);
  EXPECT_NE(raised.err.find("empty movement"), std::string::npos) << raised.err;

  // The server enforces the CHECK constraints.
  ProcessResult negative = server_->RunSql("UPDATE account SET balance = -1 WHERE id = 1;");
  EXPECT_NE(negative.exit_code, 0);
  EXPECT_NE(negative.err.find("non_negative"), std::string::npos) << negative.err;
  ProcessResult empty = server_->RunSql("INSERT INTO account VALUES (3, '', 0);");
  EXPECT_NE(empty.exit_code, 0);
  EXPECT_NE(empty.err.find("account_chk_1"), std::string::npos) << empty.err;
  EXPECT_EQ(server_->Query("SELECT count(*) FROM account"), "2\n");
}

TEST_F(ChecksAndTriggers, CheckThatRowsBreakIsLeftOutAndTheScriptCompletes) {
  const std::string warnings = ConvertAndRun(
      "broken_check",
      "CREATE TABLE reading (id INTEGER PRIMARY KEY, v INTEGER CONSTRAINT small CHECK (v < 10),"
      " w INTEGER CHECK (w >= 0));"
      "PRAGMA ignore_check_constraints = 1;"
      "INSERT INTO reading VALUES (1, 5, 0), (2, 50, 1);");
  EXPECT_NE(warnings.find("The CHECK constraint \"small\" of the table \"reading\" is left out: 1 "
                          "row of the table break"),
            std::string::npos)
      << warnings;
  EXPECT_EQ(Differences("broken_check"), std::vector<std::string>{});
  EXPECT_EQ(server_->Query("SELECT CONSTRAINT_NAME FROM information_schema.CHECK_CONSTRAINTS"
                           " WHERE CONSTRAINT_SCHEMA = 'zel_e2e'"),
            "reading_chk_1\n");
  ProcessResult large = server_->RunSql("INSERT INTO reading VALUES (3, 99, 0);");
  EXPECT_EQ(large.exit_code, 0) << large.err;
}

}  // namespace
}  // namespace zel_e2e
