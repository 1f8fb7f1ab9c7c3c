#include "host/output/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host_test_util.h"

namespace {

namespace fs = std::filesystem;

// A folder with the file "x", a hard link "hard" and a symbolic link "soft" to it, a second
// file "y", the folder "sub" and the folder link "up" to "sub/inner". The test runs inside it.
class FileIdentityTest : public testing::Test {
 protected:
  FileIdentityTest() : before_(fs::current_path()) {
    zeltest::WriteFile(dir_.Path("x"), "x");
    zeltest::WriteFile(dir_.Path("y"), "y");
    fs::create_directories(dir_.Path("sub/inner"));
    fs::create_hard_link(dir_.Path("x"), dir_.Path("hard"));
    fs::create_symlink("x", dir_.Path("soft"));
    fs::create_directory_symlink("sub/inner", dir_.Path("up"));
    fs::current_path(dir_.Root());
  }
  ~FileIdentityTest() override { fs::current_path(before_); }

  zeltest::TempDir dir_;
  fs::path before_;
};

TEST_F(FileIdentityTest, TellsWhetherTwoPathsNameOneFile) {
  const std::string x_absolute = dir_.Path("x");
  const std::string new_absolute = dir_.Path("new.php");
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      // An existing file, however it is written.
      {"x", "x", true},
      {"x", "./x", true},
      {"x", x_absolute, true},
      {"x", "sub/../x", true},
      {"x", "hard", true},
      {"x", "soft", true},
      {"x", "y", false},
      // A file that does not exist yet: its folder and name.
      {"new.php", "new.php", true},
      {"new.php", "./new.php", true},
      {"new.php", new_absolute, true},
      {"new.php", "sub/../new.php", true},
      {"new.php", "other.php", false},
      {"new.php", "sub/new.php", false},
      {"new.php", "x", false},
      // ".." below a folder link leads where the link points, not back beside it.
      {"up/../new.php", "sub/new.php", true},
      {"up/../new.php", "new.php", false},
      // Below a folder that does not exist either.
      {"missing/out.php", "./missing/out.php", true},
      {"missing/out.php", "sub/../missing/out.php", true},
      {"missing/out.php", "out.php", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
    EXPECT_EQ(SameFile(c.b, c.a), c.same) << c.b << " and " << c.a;
  }
}

}  // namespace
