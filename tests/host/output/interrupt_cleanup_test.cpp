#include "host/output/interrupt_cleanup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "host_test_util.h"

namespace {

using zeltest::TempDir;
using zeltest::WriteFile;

TEST(InterruptCleanupDeathTest, RemovesRegisteredFilesAndEndsByTheSignal) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    std::string folder = dir.Path("open");
    std::filesystem::create_directory(folder);
    std::string file = folder + "/half.php";
    std::string other = dir.Path("other.php");
    WriteFile(file, "half a script");
    WriteFile(other, "kept");
    EXPECT_EXIT(
        {
          CZelInterruptCleanup folder_cleanup(folder, true);
          CZelInterruptCleanup file_cleanup(file);
          std::raise(signal_number);
        },
        testing::KilledBySignal(signal_number), "");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::exists(other));
  }
}

TEST(InterruptCleanupDeathTest, ForgetsPathsThatAreNoLongerRegistered) {
  TempDir dir;
  std::string done = dir.Path("done.php");
  WriteFile(done, "complete");
  EXPECT_EXIT(
      {
        { CZelInterruptCleanup cleanup(done); }
        std::raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(std::filesystem::exists(done));
}

}  // namespace
