/*
 * Checks that an output file is replaced as a whole or not at all. A CZelAtomicOutput makes a
 * temporary file, the test writes through TempPath(), and Commit() puts that file in the target's
 * place; Discard(), the destructor or a signal removes it instead. The temporary file is either
 * named, beside the target, or hidden, without an entry in the folder. Most cases end by counting
 * the folder's entries, which shows that nothing was left behind.
 */
#include "host/output/atomic_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "host/base/host_error.h"
#include "host_test_util.h"

namespace {

using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;

// Counts the direct entries of the folder, subfolders as one each and without looking into them; a
// named temporary file that was left behind would raise the count.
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
  // The kind is given here because the lines below look for the temporary file in the target's
  // folder, where a hidden one has no entry.
  CZelAtomicOutput output(target, false, ZelTempFile::kNamed);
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
  // TempPath() still answers after the commit, but the rename has taken the file away from that
  // path.
  EXPECT_FALSE(std::filesystem::exists(output.TempPath()));
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST(AtomicOutputTest, LeavesTheTargetUntouchedWithoutCommit) {
  TempDir dir;
  std::string target = dir.Path("out.php");
  WriteFile(target, "old");
  // The path is kept outside the block, since the output is destroyed before the checks.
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
  // After Discard() there is nothing left to put in place, so a later Commit() must throw rather
  // than touch the target.
  output.Discard();
  EXPECT_FALSE(std::filesystem::exists(output.TempPath()));
  EXPECT_THROW(output.Commit(), CZelHostError);
  EXPECT_EQ(ReadFile(target), "old");
}

TEST(AtomicOutputTest, StartsFromACopyForAppending) {
  TempDir dir;
  std::string target = dir.Path("out.php");
  // With 200000 bytes, a copy that stopped after one block of 64 KiB would fail the comparison.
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
    // The constructor itself throws, as the folder "missing" does not exist; the message names the
    // target the user gave, not a temporary path.
    CZelAtomicOutput output(dir.Path("missing/out.php"), false);
    FAIL() << "no error";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(std::string(error.what()), "No temporary file can be made beside the output file \"" +
                                             dir.Path("missing/out.php") +
                                             "\": No such file or directory.");
  }
  // A folder in the way of the target: the rename fails, the temporary file goes.
  std::string target = dir.Path("taken");
  std::filesystem::create_directory(target);
  WriteFile(target + "/keep", "x");
  CZelAtomicOutput output(target, false);
  EXPECT_THROW(output.Commit(), CZelHostError);
  EXPECT_FALSE(std::filesystem::exists(output.TempPath()));
  EXPECT_EQ(ReadFile(target + "/keep"), "x");
  // The one entry is the folder "taken" itself, so neither the failed constructor above nor the
  // failed commit has left a file.
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST(AtomicOutputTest, AHiddenFileHasNoNameUntilItIsComplete) {
  TempDir dir;
  std::string target = dir.Path("out.php");
  WriteFile(target, "old");
  CZelAtomicOutput output(target, false);
  if (!output.Hidden()) GTEST_SKIP() << "the file system makes no file without a name";
  EXPECT_EQ(FileCount(dir), 1u);  // nothing but the target has a name in the folder
  EXPECT_EQ(zeltest::FileMode(output.TempPath()), 0600u);
  // Although the folder lists no such file, TempPath() leads to it: stat and WriteFile both go
  // through that path.
  struct stat file {};
  struct stat folder {};
  ASSERT_EQ(::stat(output.TempPath().c_str(), &file), 0);
  ASSERT_EQ(::stat(dir.Root().c_str(), &folder), 0);
  EXPECT_EQ(file.st_dev, folder.st_dev);  // on the target's file system: one rename puts it
  WriteFile(output.TempPath(), "<?php new ?>");
  EXPECT_EQ(FileCount(dir), 1u);
  output.Commit();
  EXPECT_EQ(ReadFile(target), "<?php new ?>");
  // The committed file keeps the mode 0600 it had while it was being written.
  EXPECT_EQ(zeltest::FileMode(target), 0600u);
  EXPECT_EQ(FileCount(dir), 1u);
}

// Each case runs with a named temporary file and with a hidden one.
class AtomicOutputKindTest : public testing::TestWithParam<ZelTempFile> {
 protected:
  // Skips the hidden kind where the file system cannot make such a file.
  void SkipUnsupported(const CZelAtomicOutput& output) {
    if (GetParam() == ZelTempFile::kHiddenWhereSupported && !output.Hidden()) {
      GTEST_SKIP() << "the file system makes no file without a name";
    }
  }
};

TEST_P(AtomicOutputKindTest, AppendsToACopyThatReplacesTheTargetOnCommit) {
  TempDir dir;
  std::string target = dir.Path("out.php");
  WriteFile(target, "<?php first ?>\n");
  CZelAtomicOutput output(target, true, GetParam());
  SkipUnsupported(output);
  {
    // Opened with app, the stream writes behind the copied text; without it, opening would empty
    // the copy first. The block closes the stream, so that its buffer is written before the
    // commit.
    std::ofstream out(output.TempPath(), std::ios::binary | std::ios::app);
    out << "<?php second ?>\n";
  }
  EXPECT_EQ(ReadFile(target), "<?php first ?>\n");
  output.Commit();
  EXPECT_EQ(ReadFile(target), "<?php first ?>\n<?php second ?>\n");
  EXPECT_EQ(FileCount(dir), 1u);
}

// A process ended by a signal while it writes leaves the target as it was and no temporary
// file: the handler removes a named one, a hidden one goes with the process, even after SIGKILL.
TEST_P(AtomicOutputKindTest, ASignalLeavesTheTargetAsItWasAndNoTemporaryFile) {
  for (int signal_number : {SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ, SIGPIPE, SIGKILL}) {
    if (GetParam() == ZelTempFile::kNamed && signal_number == SIGKILL) continue;  // nothing can
    TempDir dir;
    std::string target = dir.Path("out.php");
    WriteFile(target, "old");
    if (GetParam() == ZelTempFile::kHiddenWhereSupported) {
      CZelAtomicOutput probe(target, false, GetParam());
      SkipUnsupported(probe);
    }
    // The statement runs in a child process, so the signal ends only that one and the parent can
    // look at the folder afterwards. The core limit of 0 keeps SIGQUIT and SIGXFSZ from writing a
    // core file. KilledBySignal asks for death by the signal itself: a handler that cleaned up and
    // then called exit would fail here.
    EXPECT_EXIT(
        {
          struct rlimit none {};
          ::setrlimit(RLIMIT_CORE, &none);
          CZelAtomicOutput output(target, true, GetParam());
          WriteFile(output.TempPath(), "<?php $userPass = 'secret'; half a script");
          std::raise(signal_number);
        },
        testing::KilledBySignal(signal_number), "")
        << signal_number;
    EXPECT_EQ(ReadFile(target), "old") << signal_number;
    EXPECT_EQ(FileCount(dir), 1u) << signal_number;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AtomicOutputKindTest,
                         testing::Values(ZelTempFile::kNamed, ZelTempFile::kHiddenWhereSupported),
                         [](const testing::TestParamInfo<ZelTempFile>& info) {
                           // The suffix replaces the index in the test's name, which may hold only
                           // letters, digits and underscores.
                           return info.param == ZelTempFile::kNamed ? "Named" : "Hidden";
                         });

}  // namespace
