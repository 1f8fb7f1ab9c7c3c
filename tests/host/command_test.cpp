/*
 * Runs the whole command in process, with string streams in place of standard output and error,
 * and checks the exit status with the text: 2 for a bad command line, 1 for a conversion that
 * fails.
 */
#include "host/command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host_test_util.h"

namespace {

using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;

class CommandTest : public testing::Test {
 protected:
  CommandTest() { source_ = dir_.Path("shop.db"); }

  // Runs the program with `args` after the program name; standard error without a terminal.
  int Run(std::vector<std::string> args, bool terminal = false) {
    // This comes before the pointers are taken, since a later insertion could move the strings and
    // leave `argv` dangling.
    args.insert(args.begin(), "zelmysqlphp");
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    // A test may call this more than once; emptied here, the streams hold the last run's text
    // only.
    out_.str("");
    err_.str("");
    ZelTerminal term;
    term.is_terminal = terminal;
    // The lookup finds no variable, whatever the environment of the test process holds.
    return RunZelMySQLPHP(
        static_cast<int>(argv.size()), argv.data(), out_, err_, term,
        [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
        dir_.Path("project.key"));
  }

  size_t EntriesInFolder() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.Root())) ++count;
    return count;
  }

  TempDir dir_;
  std::string source_;
  std::ostringstream out_, err_;
};

TEST_F(CommandTest, BadCommandLineGivesStatusTwo) {
  EXPECT_EQ(Run({"convert"}), 2);
  EXPECT_TRUE(err_.str().starts_with("zelmysqlphp: ")) << err_.str();
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_TRUE(out_.str().starts_with("zelmysqlphp ")) << out_.str();
}

TEST_F(CommandTest, AnOutputThatCannotBeMadeFailsWithOneSentence) {
  zeltest::MakeDatabase(source_, "CREATE TABLE t (a INTEGER);");
  // The folder `missing` is never created, which gives the system's "No such file or directory" at
  // the end of the message.
  std::string output = dir_.Path("missing/out.php");
  EXPECT_EQ(Run({"convert", source_, "-o", output}), 1);
  EXPECT_EQ(err_.str(), "zelmysqlphp: No temporary file can be made beside the output file \"" +
                            output + "\": No such file or directory.\n");
}

}  // namespace
