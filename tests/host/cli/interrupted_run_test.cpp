// A conversion ended from outside: by a signal while it writes the script, by a file-size
// limit, or with nobody left to read its messages. Where the run must be stopped at a known
// point it runs in the child of a death test, which raises the signal itself when the rows of
// the table "paused" begin; where main's own set-up matters the built program runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/program_run.h"
#include "host/cli/command.h"
#include "host_test_util.h"

namespace {

using zeltest::ReadFile;
using zeltest::RunProgram;
using zeltest::SharedTempDir;
using zeltest::TempDir;
using zeltest::WriteFile;

constexpr char kPausedDatabase[] =
    "CREATE TABLE paused (id INTEGER PRIMARY KEY, note TEXT);"
    "INSERT INTO paused VALUES (1, 'one'), (2, 'two'), (3, 'three');";

std::set<std::string> Entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Whether this process holds a file in `folder` other than the source and the output: the
// temporary script, hidden ("folder/#123 (deleted)") or named.
bool HoldsTemporaryScript(const std::filesystem::path& folder) {
  const std::string prefix = folder.string() + "/";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (error || !target.starts_with(prefix)) continue;
    std::string name = target.substr(prefix.size());
    if (name != "shop.db" && name != "out.php") return true;
  }
  return false;
}

// Standard error of a run that raises `signal_number` when the live line of the table "paused"
// is first drawn, after checking that the temporary script is open (else it ends with 5).
class RaisingStream : public std::streambuf {
 public:
  RaisingStream(std::filesystem::path folder, int signal_number)
      : folder_(std::move(folder)), signal_(signal_number) {}

 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) Seen(std::string(1, static_cast<char>(c)));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    Seen(std::string(text, static_cast<size_t>(size)));
    return size;
  }

 private:
  void Seen(const std::string& text) {
    text_ += text;
    if (raised_ || text_.find("paused") == std::string::npos) return;
    raised_ = true;
    if (!HoldsTemporaryScript(folder_)) ::_exit(5);
    std::raise(signal_);
  }

  std::filesystem::path folder_;
  int signal_;
  std::string text_;
  bool raised_ = false;
};

// Converts folder/shop.db into folder/out.php in `format` (on a terminal, so that the table's
// live line is drawn) and raises `signal_number` when its rows begin; ends with the command's
// status when the run goes on.
[[noreturn]] void ConvertRaising(const std::filesystem::path& folder, int signal_number,
                                 const char* format = "script") {
  struct rlimit none {};
  ::setrlimit(RLIMIT_CORE, &none);
  RaisingStream raising(folder, signal_number);
  std::ostream err(&raising);
  std::ostringstream out;
  const std::string source = (folder / "shop.db").string();
  const std::string output = (folder / "out.php").string();
  const char* argv[] = {"zelmysqlphp",  "convert",  source.c_str(), "-o",
                        output.c_str(), "--format", format};
  ZelTerminal terminal;
  terminal.is_terminal = true;
  int status = RunZelMySQLPHP(
      7, argv, out, err, terminal, [](const std::string&) { return std::nullopt; },
      (folder / "project.key").string());
  ::_exit(status);
}

// A folder with the database and an earlier output (with `data`, an earlier runner's data
// folder too), made once: the children of threadsafe death tests run the test again and find
// them there.
std::filesystem::path PrepareFolder(const SharedTempDir& dir, const std::string& name,
                                    bool data = false) {
  std::filesystem::path folder = dir.Path(name);
  if (!std::filesystem::exists(folder)) {
    std::filesystem::create_directory(folder);
    zeltest::MakeDatabase((folder / "shop.db").string(), kPausedDatabase);
    WriteFile((folder / "out.php").string(), "old");
    if (data) {
      std::filesystem::create_directory(folder / "out.data");
      WriteFile((folder / "out.data" / "part-0001.php").string(), "old part");
    }
  }
  return folder;
}

TEST(InterruptedRunDeathTest, ASignalWhileWritingLeavesTheOutputAsItWasAndNoTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each run in a fresh process
  SharedTempDir dir;
  // Every signal that ends the process by default; SIGPIPE and SIGXFSZ the program ignores
  // (tested below), the faults are tested with the clean-up itself.
  const std::vector<std::pair<int, std::string>> signals = {
      {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGTERM, "SIGTERM"},
      {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"},
      {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"}, {SIGPOLL, "SIGPOLL"}, {SIGRTMIN, "SIGRTMIN"},
      {SIGKILL, "SIGKILL"},
  };
  for (const char* format : {"script", "runner"}) {
    const bool runner = std::string(format) == "runner";
    for (const auto& [signal_number, name] : signals) {
      // The runner's data folder has a name while it is written: SIGKILL, which no handler
      // sees, leaves it behind (README, "The streamed run").
      if (runner && signal_number == SIGKILL) continue;
      std::filesystem::path folder = PrepareFolder(dir, std::string(format) + "-" + name, runner);
      EXPECT_EXIT(
          {
            // The default disposition, as a shell starts a program (the children of threadsafe
            // death tests start with SIGPROF ignored).
            std::signal(signal_number, SIG_DFL);
            ConvertRaising(folder, signal_number, format);
          },
          testing::KilledBySignal(signal_number), "")
          << format << " " << name;
      std::set<std::string> entries = {"shop.db", "out.php"};
      if (runner) entries.insert("out.data");
      EXPECT_EQ(Entries(folder), entries) << format << " " << name;
      EXPECT_EQ(ReadFile((folder / "out.php").string()), "old") << format << " " << name;
      if (runner) {
        EXPECT_EQ(Entries(folder / "out.data"), (std::set<std::string>{"part-0001.php"})) << name;
        EXPECT_EQ(ReadFile((folder / "out.data" / "part-0001.php").string()), "old part") << name;
      }
    }
  }
}

// Under nohup SIGHUP is ignored from the start: it stays ignored, and the run completes.
TEST(InterruptedRunDeathTest, SIGHUPIgnoredFromTheStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SharedTempDir dir;
  std::filesystem::path folder = PrepareFolder(dir, "nohup");
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        ConvertRaising(folder, SIGHUP);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"shop.db", "out.php"}));
  EXPECT_NE(ReadFile((folder / "out.php").string()).find("three"), std::string::npos);
}

// Rows enough for a script of some 100 kB.
std::string LargerDatabase() {
  std::string sql = "BEGIN; CREATE TABLE note (id INTEGER PRIMARY KEY, text TEXT);";
  for (int i = 0; i < 2000; ++i) {
    sql += "INSERT INTO note VALUES (" + std::to_string(i) +
           ", 'a note of some length to fill the script');";
  }
  return sql + "COMMIT;";
}

TEST(InterruptedRunTest, AFileSizeLimitFailsLikeAFullDisk) {
  for (const char* format : {"script", "runner"}) {
    TempDir dir;
    std::string source = dir.Path("shop.db");
    std::string output = dir.Path("out.php");
    zeltest::MakeDatabase(source, LargerDatabase());
    WriteFile(output, "old");
    std::string err;
    int status = RunProgram({"convert", source, "-o", output, "--format", format}, err, [] {
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = 16384;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << format << ": " << err;
    EXPECT_TRUE(err.ends_with(" cannot be written: the disk is full.\n")) << format << ": " << err;
    EXPECT_EQ(Entries(dir.Root()), (std::set<std::string>{"shop.db", "out.php"})) << format;
    EXPECT_EQ(ReadFile(output), "old") << format;
  }
}

// Standard error closed, or a pipe whose reader has gone: the messages are lost, and the run
// completes all the same with the script it writes otherwise.
TEST(InterruptedRunTest, LostStandardErrorStillCompletesTheScript) {
  const std::string database =
      "CREATE TABLE note (id INTEGER PRIMARY KEY, text TEXT);"
      "CREATE INDEX by_length ON note (length(text));"  // left out, with a warning
      "INSERT INTO note VALUES (1, 'one'), (2, 'two');";
  TempDir reference_dir;
  std::string reference_source = reference_dir.Path("shop.db");
  zeltest::MakeDatabase(reference_source, database);
  std::string err;
  int status = RunProgram(
      {"convert", reference_source, "-o", reference_dir.Path("out.php"), "--format", "script"},
      err);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  ASSERT_NE(err.find("warning"), std::string::npos) << err;
  const std::string reference = ReadFile(reference_dir.Path("out.php"));

  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"closed", [] { ::close(STDERR_FILENO); }},
      {"reader gone",
       [] {
         int fds[2];
         if (::pipe(fds) != 0) ::_exit(126);
         ::close(fds[0]);
         ::dup2(fds[1], STDERR_FILENO);
         ::close(fds[1]);
       }},
  };
  for (const auto& [name, prepare] : cases) {
    TempDir dir;
    std::string source = dir.Path("shop.db");
    zeltest::MakeDatabase(source, database);
    status = RunProgram({"convert", source, "-o", dir.Path("out.php"), "--format", "script"}, err,
                        prepare);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << ": status " << status << "\n"
        << err;
    EXPECT_EQ(ReadFile(dir.Path("out.php")), reference) << name;
    EXPECT_EQ(Entries(dir.Root()), (std::set<std::string>{"shop.db", "out.php"})) << name;
  }
}

}  // namespace
