// The built program on sources that are no database file, and on views as deep as SQLite takes
// them under a small stack limit: a sentence and exit status 2 without waiting for anything, or
// the whole script, never a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/program_run.h"
#include "host_test_util.h"

namespace {

using zeltest::ReadFile;
using zeltest::RunProgram;
using zeltest::TempDir;

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

// A named pipe as SOURCE is refused before anything opens it. The test holds both of its ends
// open itself, so that a program that did open it would read nothing and fail, not wait.
TEST(HostileSourceTest, APipeIsRefusedWithoutBeingOpened) {
  TempDir dir;
  const std::string pipe = dir.Path("shop.db");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int held = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  std::string err;
  const int status = RunProgram({"convert", pipe, "-o", dir.Path("out.php")}, err);
  ::close(held);
  EXPECT_EQ(ExitStatus(status), 2) << err;
  EXPECT_EQ(err, "zelmysqlphp: the SQLite database \"" + pipe +
                     "\" is a pipe, not a regular file; SQLite reads a database from a regular "
                     "file only, so save it into one first.\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.php")));
}

TEST(HostileSourceTest, ADeviceIsRefused) {
  TempDir dir;
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    std::string err;
    const int status = RunProgram({"convert", device, "-o", dir.Path("out.php")}, err);
    EXPECT_EQ(ExitStatus(status), 2) << err;
    EXPECT_EQ(err, std::string("zelmysqlphp: the SQLite database \"") + device +
                       "\" is a character device, not a regular file.\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.php")));
}

// The stack limit a user may have set (ulimit -s): far below what SQLite's own parser and the
// conversion take for these views on the main thread; the program converts on a thread of its
// own stack.
constexpr rlim_t kSmallStackLimit = 256 * 1024;

std::string Joined(const std::string& term, const std::string& op, int count) {
  std::string text = term;
  for (int i = 1; i < count; ++i) text += op + term;
  return text;
}

TEST(HostileSourceTest, ViewsAsDeepAsSQLiteTakesConvertUnderASmallStackLimit) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's own runtime takes more of the main thread's stack than this limit leaves.
  GTEST_SKIP() << "the stack limit leaves ThreadSanitizer's runtime too little";
#endif
  TempDir dir;
  const std::string db = dir.Path("deep.db");
  // Each of these SQLite takes at 999 terms (the depth of 1000 levels); none has a form that
  // MySQL would read otherwise.
  const std::vector<std::pair<std::string, std::string>> views = {
      {"ors", "SELECT id FROM t WHERE " + Joined("id = 1", " OR ", 999)},
      {"ands", "SELECT " + Joined("id", " AND ", 999) + " AS x FROM t"},
      {"products", "SELECT " + Joined("1.5", " * ", 999) + " AS x FROM t"},
      {"comparisons", "SELECT " + Joined("id", " < ", 999) + " AS x FROM t"},
      {"concatenations", "SELECT " + Joined("note", " || ", 999) + " AS x FROM t"},
      {"betweens", "SELECT id" + Joined("", " BETWEEN 0 AND 1", 999) + " AS x FROM t"},
  };
  std::string sql =
      "CREATE TABLE t (id INTEGER PRIMARY KEY, note TEXT);"
      "INSERT INTO t VALUES (1, 'a');";
  for (const auto& [name, select] : views) sql += "CREATE VIEW " + name + " AS " + select + ";";
  zeltest::MakeDatabase(db, sql);
  std::string err;
  const int status =
      RunProgram({"convert", db, "-o", dir.Path("out.php"), "--format", "script"}, err, [] {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_STACK, &limit);
        limit.rlim_cur = kSmallStackLimit;
        ::setrlimit(RLIMIT_STACK, &limit);
      });
  ASSERT_EQ(ExitStatus(status), 0) << err;
  const std::string script = ReadFile(dir.Path("out.php"));
  for (const auto& view : views) {
    EXPECT_NE(script.find("VIEW `" + view.first + "`"), std::string::npos) << view.first;
  }
}

}  // namespace
