/*
 * Checks that files and folders registered through CZelInterruptCleanup are removed when a signal
 * ends the process, and that the process still ends by that same signal. Each case registers and
 * raises in a child process, and the parent then looks at what is left on disk. The registration
 * lasts as long as the object. Signal dispositions set before the first registration matter: an
 * ignored signal stays ignored, and an earlier handler runs after the removal. A CZelSignalHold
 * postpones all this until its scope ends.
 */
#include "host/output/interrupt_cleanup.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host_test_util.h"

namespace {

using zeltest::SharedTempDir;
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
    // The folder is registered before the file in it, but a folder can be removed only once it is
    // empty. The file, registered last, therefore has to go first.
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

// A folder of files, however many (a runner's data parts): the files go, then the folder.
TEST(InterruptCleanupDeathTest, RemovesAFolderWithItsFiles) {
  TempDir dir;
  std::string folder = dir.Path(".shop.data.tmp-x");
  std::filesystem::create_directory(folder);
  // The names alone come to 24490 bytes, so a listing read through a small buffer arrives in
  // several pieces, and a removal that handled just the first would leave the folder standing.
  for (int i = 0; i < 600; ++i) {
    WriteFile(folder + "/part-" + std::to_string(i) + "-with-a-longer-name-than-most.php", "rows");
  }
  // A name with a leading dot must be removed as well, or the folder would not be empty.
  WriteFile(folder + "/.htaccess", "Require all denied");
  std::string other = dir.Path("shop.php");
  WriteFile(other, "kept");
  EXPECT_EXIT(
      {
        CZelInterruptCleanup cleanup(folder, ZelCleanupKind::kFolderWithFiles);
        std::raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::exists(other));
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
  // The inner block ended before the signal was raised, and with it the registration, so a
  // finished file outlives the process.
  EXPECT_TRUE(std::filesystem::exists(done));
}

// The signals that a handler can catch and whose default action ends the process, with their
// names for the failure messages.
std::vector<std::pair<int, std::string>> EndingSignals() {
  // SIGKILL and SIGSTOP are not here because no handler can catch them. In glibc SIGRTMIN and
  // SIGRTMAX are values found at run time, not constants.
  std::vector<std::pair<int, std::string>> signals = {
      {SIGHUP, "SIGHUP"},     {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"},
      {SIGTERM, "SIGTERM"},   {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
      {SIGALRM, "SIGALRM"},   {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
      {SIGXCPU, "SIGXCPU"},   {SIGXFSZ, "SIGXFSZ"},     {SIGPIPE, "SIGPIPE"},
      {SIGPOLL, "SIGPOLL"},   {SIGPWR, "SIGPWR"},       {SIGSTKFLT, "SIGSTKFLT"},
      {SIGSYS, "SIGSYS"},     {SIGABRT, "SIGABRT"},     {SIGSEGV, "SIGSEGV"},
      {SIGBUS, "SIGBUS"},     {SIGFPE, "SIGFPE"},       {SIGILL, "SIGILL"},
      {SIGRTMIN, "SIGRTMIN"}, {SIGRTMAX, "SIGRTMAX"},
  };
  return signals;
}

// No core file of the signals whose default action dumps one.
void NoCoreDump() {
  // The empty braces set both the soft and the hard limit to zero.
  struct rlimit none {};
  ::setrlimit(RLIMIT_CORE, &none);
}

TEST(InterruptCleanupDeathTest, EverySignalThatEndsTheProcessRemovesTheFiles) {
  // In this style the child starts the test program anew and runs the test again up to its own
  // death statement, so it does not inherit handlers that the parent process installed. gtest
  // restores the flag after each test, so each test that needs it sets it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SharedTempDir dir;
  for (const auto& [signal_number, name] : EndingSignals()) {
    // The child runs the earlier rounds again on its way and makes their folders anew, so a name
    // for each signal keeps the rounds apart.
    std::string folder = dir.Path("open-" + name);
    std::filesystem::create_directory(folder);
    std::string file = folder + "/half.php";
    WriteFile(file, "half a script");
    EXPECT_EXIT(
        {
          NoCoreDump();
          // The default disposition, also where a sanitizer took a fault signal for itself.
          std::signal(signal_number, SIG_DFL);
          CZelInterruptCleanup folder_cleanup(folder, true);
          CZelInterruptCleanup file_cleanup(file);
          std::raise(signal_number);
        },
        testing::KilledBySignal(signal_number), "")
        << name;
    EXPECT_FALSE(std::filesystem::exists(folder)) << name;
  }
}

TEST(InterruptCleanupDeathTest, AFaultOfTheProcessorRemovesTheFilesAndEndsByTheFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SharedTempDir dir;
  std::string file = dir.Path("half.php");
  WriteFile(file, "half a script");
  // A raised signal comes once, but a faulting instruction runs again after the handler returns.
  // The handler has removed the file by then, and the second fault ends the process by SIGSEGV.
  // The volatile write keeps the compiler from dropping a store that nothing reads.
  EXPECT_EXIT(
      {
        NoCoreDump();
        std::signal(SIGSEGV, SIG_DFL);
        CZelInterruptCleanup cleanup(file);
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(page) = 1;  // the handler returns, and this faults again
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_FALSE(std::filesystem::exists(file));
}

// A signal ignored before the first registration, as nohup ignores SIGHUP and a shell SIGINT
// and SIGQUIT of a job in the background, stays ignored; the others are still handled.
TEST(InterruptCleanupDeathTest, ASignalIgnoredBeforehandStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SharedTempDir dir;
  for (int ignored : {SIGHUP, SIGINT, SIGQUIT}) {
    std::string file = dir.Path("half-" + std::to_string(ignored) + ".php");
    WriteFile(file, "half a script");
    // Exit code 3 means that the registration replaced the ignored disposition, 4 that the ignored
    // signal removed the file. Only if neither happens does SIGTERM end the child, and that one
    // must still remove the file.
    EXPECT_EXIT(
        {
          std::signal(ignored, SIG_IGN);
          CZelInterruptCleanup cleanup(file);
          struct sigaction now {};
          ::sigaction(ignored, nullptr, &now);
          if (now.sa_handler != SIG_IGN) ::_exit(3);
          std::raise(ignored);  // nothing happens
          if (!std::filesystem::exists(file)) ::_exit(4);
          std::raise(SIGTERM);
        },
        testing::KilledBySignal(SIGTERM), "")
        << ignored;
    EXPECT_FALSE(std::filesystem::exists(file)) << ignored;
  }
}

// A signal handler gets nothing but the signal number, so the path has to reach it through a
// global.
std::string g_removed_file;

// Ends the process with 7 if the file is already gone and with 8 if it still exists, so the exit
// code shows the order of removal and handler. Both access and _exit may be called from a signal
// handler.
extern "C" void ExitSevenIfRemoved(int) {
  ::_exit(::access(g_removed_file.c_str(), F_OK) != 0 ? 7 : 8);
}

TEST(InterruptCleanupDeathTest, AHandlerInstalledBeforeRunsAfterTheRemoval) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SharedTempDir dir;
  // Set before the death statement, so the child, which runs this line again, has the path too.
  g_removed_file = dir.Path("half.php");
  WriteFile(g_removed_file, "half a script");
  EXPECT_EXIT(
      {
        std::signal(SIGUSR1, ExitSevenIfRemoved);
        CZelInterruptCleanup cleanup(g_removed_file);
        std::raise(SIGUSR1);
      },
      testing::ExitedWithCode(7), "");
}

TEST(InterruptCleanupDeathTest, AHoldDefersTheSignalUntilItEnds) {
  TempDir dir;
  std::string file = dir.Path("half.php");
  std::string after = dir.Path("after-raise");
  WriteFile(file, "half a script");
  // The signal raised under the hold stays pending, so the file "after-raise" is still written. It
  // takes effect when the inner block ends, before _exit is reached; an exit code of 0 would mean
  // that the signal was lost.
  EXPECT_EXIT(
      {
        CZelInterruptCleanup cleanup(file);
        {
          CZelSignalHold hold;
          std::raise(SIGTERM);
          WriteFile(after, "the raise did not end the process");
        }
        ::_exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(after));
}

}  // namespace
