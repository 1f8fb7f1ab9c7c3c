// Shared helpers of the script tests: a script path of the running test, whole-file reading,
// the error number an action throws, and the library's built-in message table loaded around
// each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "frame/exception.h"
#include "frame/library.h"
#include "platform/text.h"

namespace zel::test {

// The driver error number that `action` throws; 0 when it throws nothing.
inline int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CZelMySQLPHPException& e) {
    return e.GetErrNumber();
  }
  return 0;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file name in the temporary folder unique to the running test.
inline std::string TempPath(const std::string& suffix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name() + suffix;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return ::testing::TempDir() + name;
}

// Makes a folder in the temporary folder holding a message catalogue with `content`.
inline std::string WriteCatalogueFolder(const std::string& content) {
  std::string dir = TempPath("_catalogue");
  std::string cmd = "mkdir -p '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ofstream(dir + "/" + ToUtf8(kCatalogueFileName), std::ios::binary) << content;
  return dir;
}

// Loads the built-in table again after a test loaded a catalogue: Init with an empty folder
// would reload the catalogue's path, so the built-in texts are loaded as a catalogue.
inline void RestoreBuiltInTable() {
  std::string dir = TempPath("_builtin");
  std::string cmd = "mkdir -p '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ofstream(dir + "/" + ToUtf8(kCatalogueFileName), std::ios::binary)
      << WriteMessageCatalogue(BuiltInMessageTable());
  EXPECT_EQ(ZelMySQLPHPInit(FromUtf8(dir)), 1);
}

// Every test starts with the built-in message table loaded.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ZelMySQLPHPInit(u""), 1); }
};

}  // namespace zel::test
