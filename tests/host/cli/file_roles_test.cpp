#include "host/cli/file_roles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

// The runner's data folder is replaced whole: a file the command reads or saves may not lie in
// it, however the path is written; beside it is fine, and so is the single script.
TEST(FileRolesTest, NoFileOfTheCommandLiesInTheRunnersDataFolder) {
  zeltest::TempDir dir;
  std::filesystem::create_directory(dir.Path("shop.data"));
  std::filesystem::create_directory(dir.Path("sub"));
  ZelConvertOptions options;
  options.output = dir.Path("shop.php");
  options.source = dir.Path("shop.data/shop.db");
  EXPECT_EQ(FileRoleConflict(options, dir.Path("key")),
            "The source database \"" + dir.Path("shop.data/shop.db") +
                "\" is in the data folder \"" + dir.Path("shop.data") +
                "\" of the runner, which is replaced whole; choose another output.");
  options.source = dir.Path("shop.db");
  options.save_project = dir.Path("sub/../shop.data/p.json");
  EXPECT_NE(FileRoleConflict(options, dir.Path("key")).find("The project file to save"),
            std::string::npos);
  options.save_project = dir.Path("p.json");
  EXPECT_EQ(FileRoleConflict(options, dir.Path("key")), "");
  options.save_project = dir.Path("shop.data/p.json");
  options.format = ZelOutputFormat::kScript;
  EXPECT_EQ(FileRoleConflict(options, dir.Path("key")), "");
}

}  // namespace
