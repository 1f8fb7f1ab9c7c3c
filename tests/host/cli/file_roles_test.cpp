#include "host/cli/file_roles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host_test_util.h"

namespace {

// Without a key file given, the default one (under XDG_CONFIG_HOME) is the one not to replace.
TEST(FileRolesTest, TheDefaultKeyFileIsNoOutput) {
  zeltest::TempDir dir;
  const char* before = std::getenv("XDG_CONFIG_HOME");
  std::string saved = before ? before : "";
  setenv("XDG_CONFIG_HOME", dir.Root().c_str(), 1);
  ZelConvertOptions options;
  options.source = dir.Path("tiny.db");
  options.output = dir.Path("zelmysqlphp/project.key");
  std::string conflict = FileRoleConflict(options, "");
  options.output = dir.Path("zelmysqlphp/other.key");
  std::string fine = FileRoleConflict(options, "");
  if (before) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(conflict, "The output file \"" + dir.Path("zelmysqlphp/project.key") + "\"" +
                          " is the key file of protected values; choose another output.");
  EXPECT_EQ(fine, "");
}

}  // namespace
