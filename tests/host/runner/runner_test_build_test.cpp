// The runner's test build (with the crash points of the kill tests) and the shipped runner that
// the host embeds differ only by the crash-point lines: the test build without them, by the rule
// of host/runner/join_runner.cmake, is the embedded runner byte for byte, and that one holds no
// crash point.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "host/runner/runner_file.h"

#ifndef ZEL_RUNNER_TEST_BUILD
#error "ZEL_RUNNER_TEST_BUILD names the runner's test build (host/runner/CMakeLists.txt)"
#endif

namespace {

constexpr std::string_view kMarkedLine = " // crash-point";
constexpr std::string_view kBlockBegin = "// crash-points: begin";
constexpr std::string_view kBlockEnd = "// crash-points: end";

std::string ReadTestBuild() {
  std::ifstream in(ZEL_RUNNER_TEST_BUILD, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the test build leaves out of the shipped runner, counted while `WithoutCrashPoints` drops
// it.
struct Dropped {
  int lines = 0;            // lines that end with " // crash-point"
  int blocks = 0;           // blocks from "// crash-points: begin" to "// crash-points: end"
  bool open_block = false;  // a begin without its end
};

// The text without the lines that end with " // crash-point" and without the blocks of lines
// from a line "// crash-points: begin" to a line "// crash-points: end", both included.
std::string WithoutCrashPoints(std::string_view text, Dropped& dropped) {
  std::string kept;
  bool in_block = false;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    const size_t size = feed == std::string_view::npos ? text.size() : feed + 1;
    const std::string_view line = text.substr(0, size);
    const std::string_view bare = line.substr(0, feed == std::string_view::npos ? size : feed);
    text.remove_prefix(size);
    if (in_block) {
      if (bare == kBlockEnd) in_block = false;
      continue;
    }
    if (bare == kBlockBegin) {
      in_block = true;
      ++dropped.blocks;
      continue;
    }
    if (bare.ends_with(kMarkedLine)) {
      ++dropped.lines;
      continue;
    }
    kept.append(line);
  }
  dropped.open_block = in_block;
  return kept;
}

TEST(RunnerTestBuildTest, IsTheShippedRunnerWithTheCrashPointLines) {
  const std::string test_build = ReadTestBuild();
  ASSERT_FALSE(test_build.empty()) << "cannot read " << ZEL_RUNNER_TEST_BUILD;
  EXPECT_NE(test_build.find("function zel_crash_point()"), std::string::npos);
  EXPECT_NE(test_build.find("ZELMYSQLPHP_CRASH_AT"), std::string::npos);

  Dropped dropped;
  const std::string shipped = WithoutCrashPoints(test_build, dropped);
  EXPECT_FALSE(dropped.open_block) << "a line \"" << kBlockBegin << "\" without its end";
  EXPECT_EQ(dropped.blocks, 1) << "the function of the crash points";
  EXPECT_GT(dropped.lines, 0) << "no crash point is called";
  EXPECT_TRUE(shipped == RunnerTemplate())
      << "the test build without its crash points is not the embedded runner";
  // Both hold the one line that the manifest takes.
  EXPECT_NO_THROW(RunnerText(test_build, "{}"));
}

TEST(RunnerTestBuildTest, TheShippedRunnerHoldsNoCrashPoint) {
  const std::string_view shipped = RunnerTemplate();
  for (std::string_view word : {"ZELMYSQLPHP_CRASH_AT", "zel_crash_point", "crash-point"}) {
    EXPECT_EQ(shipped.find(word), std::string_view::npos) << word;
  }
}

}  // namespace
