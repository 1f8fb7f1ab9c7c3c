#include "host/output/atomic_output.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/base/host_error.h"
#include "host_test_util.h"

namespace {

using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;

size_t FileCount(const TempDir& dir) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Root())) {
    ++count;
  }
  return count;
}

TEST(AtomicOutputTest, WritesBesideTheTargetAndRenamesOnCommit) {
  TempDir dir;
  std::string target = dir.Path("out.php");
  WriteFile(target, "old");
  CZelAtomicOutput output(target, false);
  EXPECT_EQ(std::filesystem::path(output.TempPath()).parent_path(),
            std::filesystem::path(target).parent_path());
  EXPECT_NE(output.TempPath(), target);
  EXPECT_EQ(zeltest::FileMode(output.TempPath()), 0600u);
  EXPECT_EQ(ReadFile(output.TempPath()), "");
  WriteFile(output.TempPath(), "<?php new ?>");
  EXPECT_EQ(ReadFile(target), "old");  // untouched until the commit
  output.Commit();
  EXPECT_TRUE(output.Committed());
  EXPECT_EQ(ReadFile(target), "<?php new ?>");
  EXPECT_FALSE(std::filesystem::exists(output.TempPath()));
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST(AtomicOutputTest, LeavesTheTargetUntouchedWithoutCommit) {
  TempDir dir;
  std::string target = dir.Path("out.php");
  WriteFile(target, "old");
  std::string temp;
  {
    CZelAtomicOutput output(target, false);
    temp = output.TempPath();
    WriteFile(temp, "half a script");
  }
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(FileCount(dir), 1u);

  CZelAtomicOutput output(target, false);
  output.Discard();
  EXPECT_FALSE(std::filesystem::exists(output.TempPath()));
  EXPECT_THROW(output.Commit(), CZelHostError);
  EXPECT_EQ(ReadFile(target), "old");
}

TEST(AtomicOutputTest, StartsFromACopyForAppending) {
  TempDir dir;
  std::string target = dir.Path("out.php");
  std::string content(200000, 'a');
  WriteFile(target, content);
  CZelAtomicOutput output(target, true);
  EXPECT_EQ(ReadFile(output.TempPath()), content);
  CZelAtomicOutput fresh(dir.Path("new.php"), true);  // nothing to copy
  EXPECT_EQ(ReadFile(fresh.TempPath()), "");
}

TEST(AtomicOutputTest, ReportsFailuresAndCleansUp) {
  TempDir dir;
  try {
    CZelAtomicOutput output(dir.Path("missing/out.php"), false);
    FAIL() << "no error";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(std::string(error.what()),
              "No temporary file can be made beside the output file \"" +
                  dir.Path("missing/out.php") + "\": No such file or directory.");
  }
  // A folder in the way of the target: the rename fails, the temporary file goes.
  std::string target = dir.Path("taken");
  std::filesystem::create_directory(target);
  WriteFile(target + "/keep", "x");
  CZelAtomicOutput output(target, false);
  EXPECT_THROW(output.Commit(), CZelHostError);
  EXPECT_FALSE(std::filesystem::exists(output.TempPath()));
  EXPECT_EQ(ReadFile(target + "/keep"), "x");
  EXPECT_EQ(FileCount(dir), 1u);
}

}  // namespace
