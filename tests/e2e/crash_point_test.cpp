// The crash points of the kill tests live in the runner's test build only: the runner that the
// host writes runs to "Complete" with ZELMYSQLPHP_CRASH_AT set, while the same conversion's runner
// turned into the test build (UseCrashPointRunner) dies at the crash point the variable names,
// and then resumes to "Complete" like the shipped one.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "e2e/crash_point_runner.h"
#include "e2e/e2e_test.h"
#include "e2e/file_text.h"
#include "e2e/host_command.h"
#include "e2e/mariadb_dump.h"
#include "e2e/runner_output.h"
#include "e2e/sqlite_database.h"
#include "e2e/temp_folder.h"

namespace zel_e2e {
namespace {

// A small database of two tables, converted for the runner.
class CrashPointTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure()) return;
    work_ = std::make_unique<TempFolder>("zel-e2e-crash-point-");
    const std::string source = work_->path() + "/source.db";
    const std::string password_file = work_->path() + "/password";
    const std::string folder = work_->path() + "/www";
    SqliteDatabase(source).Exec(
        "CREATE TABLE shelf (id INTEGER PRIMARY KEY, label TEXT NOT NULL);"
        "CREATE TABLE book (id INTEGER PRIMARY KEY, shelf_id INTEGER REFERENCES shelf (id),"
        " title TEXT);"
        "INSERT INTO shelf VALUES (1, 'novels'), (2, 'poems');"
        "INSERT INTO book VALUES (1, 1, 'Emma'), (2, 1, 'Persuasion'), (3, 2, 'Odes');");
    WritePasswordFile(password_file);
    std::filesystem::create_directory(folder);
    std::string why;
    const ProcessResult host =
        ConvertForRunner(source, folder, "books", password_file, {}, *server_, output_, why);
    ASSERT_TRUE(host.Succeeded()) << host.Describe() << "\n" << why << "\n" << host.err;
  }

  // The runner from PHP's command line with ZELMYSQLPHP_CRASH_AT=`crash_at` (none when 0).
  ProcessResult Run(int crash_at) const {
    std::map<std::string, std::string> environment;
    if (crash_at > 0) environment["ZELMYSQLPHP_CRASH_AT"] = std::to_string(crash_at);
    return RunRunnerCommandLine(output_.runner_path, {}, environment);
  }

  // The progress row: "state step started" (started "-" when none); empty before the first
  // record.
  std::string Progress() const {
    const std::string exists =
        Rows(std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA ="
                         " DATABASE() AND TABLE_NAME = '") +
             kProgressTable + "';");
    if (exists != "1\n") return "";
    return Rows(std::string("SELECT state, step, IFNULL(started, '-') FROM ") + kProgressTable +
                ";");
  }

  static void ExpectComplete(const ProcessResult& run) {
    EXPECT_EQ(run.exit_code, 0) << run.Describe() << "\n" << run.err << "\n" << run.out;
    EXPECT_NE(run.out.rfind("Complete"), std::string::npos) << run.out;
  }

  std::unique_ptr<TempFolder> work_;
  RunnerOutput output_;
};

TEST_F(CrashPointTest, TheShippedRunnerHasNoneAndRunsToComplete) {
  const std::string runner = ReadFile(output_.runner_path);
  EXPECT_EQ(runner.find("ZELMYSQLPHP_CRASH_AT"), std::string::npos);
  EXPECT_EQ(runner.find("zel_crash_point"), std::string::npos);
  ExpectComplete(Run(1));
}

TEST_F(CrashPointTest, TheTestBuildDiesAtItsFirstCrashPointAndThenResumes) {
  ASSERT_NO_THROW(UseCrashPointRunner(output_.runner_path));
  // The same manifest, now in the test build.
  RunnerOutput rewritten;
  std::string why;
  ASSERT_TRUE(ReadRunnerOutput(output_.folder, "books", output_.host_output, rewritten, why))
      << why;
  EXPECT_EQ(rewritten.manifest, output_.manifest);
  EXPECT_NE(ReadFile(output_.runner_path).find("function zel_crash_point()"), std::string::npos);

  const ProcessResult killed = Run(1);
  EXPECT_TRUE(killed.signal == SIGKILL || killed.exit_code == 137) << killed.Describe() << "\n"
                                                                   << killed.err << "\n"
                                                                   << killed.out;
  // The first crash point comes before the first step: the run is recorded at step 0.
  EXPECT_EQ(Progress(), "running\t0\t-\n");

  ExpectComplete(Run(0));
  EXPECT_EQ(Progress(),
            "complete\t" + std::to_string(output_.manifest.value("steps", 0)) + "\t-\n");
  EXPECT_EQ(Rows("SELECT title FROM book ORDER BY id;"), "Emma\nPersuasion\nOdes\n");
}

}  // namespace
}  // namespace zel_e2e
