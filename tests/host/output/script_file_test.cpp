/*
 * Checks that OpenScriptFile calls back with the output's plain file name while the bytes written
 * under that name land in the temporary file of the CZelAtomicOutput. It works through a private
 * folder with a link, which must be gone afterwards, as must any change of the current folder.
 * Opening is not committing: the target keeps its old content throughout.
 */
#include "host/output/script_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host/base/host_error.h"
#include "host_test_util.h"

namespace {

using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;

// Returns names rather than a count, so a failure shows which entry was left behind.
std::set<std::string> Entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Root())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Each case runs with a named temporary file and with a hidden one.
class ScriptFileTest : public testing::TestWithParam<ZelTempFile> {};

TEST_P(ScriptFileTest, OpensTheTemporaryFileUnderTheOutputsNameAndTidiesUp) {
  TempDir dir;
  std::string target = dir.Path("out.php");
  WriteFile(target, "old");
  CZelAtomicOutput output(target, false, GetParam());
  const std::filesystem::path before = std::filesystem::current_path();
  ZelString seen;
  // The callback opens a bare name, which is resolved against the current folder. If that were
  // still the target's folder or the one before, the text would not reach the temporary file.
  // Truncating through a link empties the file it leads to and keeps the link.
  OpenScriptFile(output, [&](const ZelString& file_name) {
    seen = file_name;
    std::ofstream out(zel::ToUtf8(file_name), std::ios::binary | std::ios::trunc);
    out << "<?php // File name: out.php";
  });
  EXPECT_EQ(zel::ToUtf8(seen), "out.php");
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(ReadFile(output.TempPath()), "<?php // File name: out.php");
  EXPECT_EQ(ReadFile(target), "old");
  std::set<std::string> expected = {"out.php"};
  // The output is still alive here, so a named temporary file is rightly in the folder; a hidden
  // one has no entry to expect.
  if (!output.Hidden()) expected.insert(std::filesystem::path(output.TempPath()).filename());
  EXPECT_EQ(Entries(dir), expected);  // the private folder is gone
}

// A signal while the script is being opened: the private folder, its link and the temporary
// file are removed, and the process ends by the signal.
TEST_P(ScriptFileTest, ASignalWhileOpeningLeavesNothingBehind) {
  for (int signal_number : {SIGINT, SIGTERM, SIGUSR2, SIGALRM}) {
    TempDir dir;
    std::string target = dir.Path("out.php");
    WriteFile(target, "old");
    EXPECT_EXIT(
        {
          CZelAtomicOutput output(target, false, GetParam());
          OpenScriptFile(output, [&](const ZelString& file_name) {
            WriteFile(zel::ToUtf8(file_name), "<?php $userPass = 'secret';");
            // Raised inside the callback, while the private folder and its link exist and the file
            // has content: the moment when the most has to be removed.
            std::raise(signal_number);
          });
        },
        testing::KilledBySignal(signal_number), "")
        << signal_number;
    // Neither kind may leave an entry here, since the child that owned the output is dead.
    EXPECT_EQ(Entries(dir), std::set<std::string>{"out.php"}) << signal_number;
    EXPECT_EQ(ReadFile(target), "old");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScriptFileTest,
                         testing::Values(ZelTempFile::kNamed, ZelTempFile::kHiddenWhereSupported),
                         [](const testing::TestParamInfo<ZelTempFile>& info) {
                           return info.param == ZelTempFile::kNamed ? "Named" : "Hidden";
                         });

}  // namespace
