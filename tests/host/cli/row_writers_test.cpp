// The rows of a conversion, written by the row formatter on one or several threads or by the
// library's recordset, are the same bytes in both formats; and a write that fails at the last
// flush of the output is a failure, with nothing left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/host_run.h"
#include "gunzip.h"
#include "host/runner/data_part_file.h"
#include "host_test_util.h"

namespace {

namespace fs = std::filesystem;
using zeltest::ReadFile;
using zeltest::TempDir;

// Enough rows for many ranges of the workers, some ranges longer than a worker's piece, with
// sparse rowids, and values of every kind: texts that SQL and PHP quote, NULLs, reals, blobs,
// numbers in a text column, dates.
constexpr char kSource[] =
    "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT NOT NULL, price REAL, data BLOB,"
    " note TEXT, at DATETIME, long TEXT);"
    "CREATE TABLE tag (item INTEGER REFERENCES item (id), label TEXT);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)"
    " INSERT INTO item SELECT i * 3 + (i % 5),"
    "   'name ' || i || CASE i % 6 WHEN 0 THEN ' it''s' WHEN 1 THEN ' back\\slash'"
    "     WHEN 2 THEN char(10) || 'line' WHEN 3 THEN ' Ünï 日本 ' || char(128512)"
    "     WHEN 4 THEN ' \"?>\"' || char(13) || char(26) ELSE '' END,"
    "   CASE WHEN i % 7 = 0 THEN NULL ELSE i / 7.0 END,"
    "   CASE WHEN i % 4 = 0 THEN NULL WHEN i % 4 = 1 THEN x'' ELSE randomblob(i % 9) END,"
    "   CASE i % 3 WHEN 0 THEN i WHEN 1 THEN 1.5e300 ELSE NULL END,"
    "   CASE WHEN i % 11 = 0 THEN NULL ELSE '2024-01-02 03:04:05' END,"
    "   CASE WHEN i % 2 = 0 THEN replace(hex(zeroblob(i % 700)), '00', 'a''b') END"
    "   FROM n;"
    "INSERT INTO tag SELECT id, 'tag ' || (id % 13) FROM item WHERE id % 2 = 0;";

class RowWritersTest : public testing::Test {
 protected:
  RowWritersTest() { zeltest::MakeDatabase(dir_.Path("shop.db"), kSource); }

  int Run(const std::string& output, std::vector<std::string> args) {
    args.insert(args.begin(), {"convert", dir_.Path("shop.db"), "-o", output, "--user", "u",
                               "--quiet", "--batch-rows", "300"});
    return zeltest::RunHost(args, out_, err_, zeltest::NoVariables, dir_.Path("project.key"));
  }

  // The single script written with `args` into the folder `name` (the script names its file).
  std::string Script(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--format", "script"};
    all.insert(all.end(), args.begin(), args.end());
    fs::create_directory(dir_.Path(name));
    EXPECT_EQ(Run(dir_.Path(name + "/shop.php"), all), 0) << err_.str();
    return ReadFile(dir_.Path(name + "/shop.php"));
  }

  // The runner's data written with `args`: every part's SQL text, decompressed, the conversion's
  // id replaced, and the manifest's tables with their checksums.
  std::string RunnerData(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--part-bytes", "100000"};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(Run(dir_.Path(name + ".php"), all), 0) << err_.str();
    const std::string runner = ReadFile(dir_.Path(name + ".php"));
    std::smatch id;
    std::regex_search(runner, id, std::regex("\"conversion\":\"([0-9a-f-]+)\""));
    std::smatch tables;
    std::regex_search(runner, tables, std::regex("\"tables\":\\[[^\\]]*\\]"));
    std::string text = tables.str(0) + "\n";
    for (int n = 1; fs::exists(dir_.Path(name + ".data/" + DataPartName(n))); ++n) {
      const std::string file = ReadFile(dir_.Path(name + ".data/" + DataPartName(n)));
      const std::string rest = file.substr(kPartExitLine.size());
      text += rest.starts_with("\x1f\x8b") ? zeltest::Gunzip(rest) : rest;
    }
    return std::regex_replace(text, std::regex(id.str(1)), "ID");
  }

  TempDir dir_;
  std::ostringstream out_, err_;
};

TEST_F(RowWritersTest, TheFormatterOnAnyThreadsWritesTheRecordsetsBytes) {
  const std::string script = Script("library", {"--library-rows", "--threads", "1"});
  EXPECT_NE(script.find("INSERT INTO"), std::string::npos);
  for (const char* threads : {"1", "3", "8"}) {
    EXPECT_EQ(Script(std::string("formatted") + threads, {"--threads", threads}), script)
        << threads << " threads";
  }
  const std::string data = RunnerData("library-runner", {"--library-rows", "--threads", "1"});
  EXPECT_NE(data.find("\"checksum\":\""), std::string::npos);
  for (const char* threads : {"1", "4"}) {
    EXPECT_EQ(RunnerData(std::string("runner") + threads, {"--threads", threads}), data)
        << threads << " threads";
  }
}

// The output is smaller than the file's buffer, so that its only write is the last flush, when
// the file is closed: a file size limit just below its size makes that write fail.
TEST_F(RowWritersTest, AFailedLastFlushIsAFileErrorAndLeavesNoOutput) {
  const std::string complete = Script("complete", {"--no-data"});
  ASSERT_LT(complete.size(), size_t{1} << 20);
  const std::string target = dir_.Path("full.php");
  EXPECT_EXIT(
      {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = complete.size() - 10;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int status = Run(target, {"--format", "script", "--no-data"});
        std::fputs(err_.str().c_str(), stderr);
        std::exit(status == 0 || fs::exists(target) ? 0 : 3);
      },
      testing::ExitedWithCode(3), "full\\.php.* cannot be written");
}

}  // namespace
