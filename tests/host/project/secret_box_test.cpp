/*
 * Checks where the key file is looked for, how values are sealed and opened with it, and which
 * keys and values are refused. Sealing makes a key file when there is none, whereas opening only
 * reads one, and several tests depend on that difference. The environment is changed through a
 * scope guard and the files live in temporary folders, so the user's own key is not touched.
 */
#include "host/project/secret_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "host/base/host_error.h"
#include "host_test_util.h"

namespace {

using zeltest::FileMode;
using zeltest::TempDir;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may no longer hold once the variable
    // is changed.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value means the variable is to be absent, which differs from being set to an empty
    // string.
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A copy would restore the variable a second time, so copying is ruled out.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests pass literals.
  const char* name_;
  // Empty when the variable was not set before, in which case the destructor removes it again.
  std::optional<std::string> old_;
};

// Returns the message of a host error, or "no error" so that a comparison fails with readable
// text; exceptions of other types pass through.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CZelHostError& error) {
    return error.what();
  }
  return "no error";
}

TEST(SecretBoxTest, FindsTheKeyInTheUsersConfigurationFolder) {
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/home/u/conf");
    EXPECT_EQ(CZelSecretBox::DefaultKeyPath(), "/home/u/conf/zelmysqlphp/project.key");
  }
  // Stays unset to the end of the test, so the path has to come from HOME, and with that gone too
  // there is nothing left to build it from.
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  {
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(CZelSecretBox::DefaultKeyPath(), "/home/u/.config/zelmysqlphp/project.key");
  }
  ScopedEnv home("HOME", nullptr);
  EXPECT_THROW(CZelSecretBox::DefaultKeyPath(), CZelHostError);
}

TEST(SecretBoxTest, SealsAndOpensUnderAKeyFileMadeOnFirstUse) {
  TempDir dir;
  std::string key_path = dir.Path("conf/zelmysqlphp/project.key");
  CZelSecretBox box(key_path);
  EXPECT_FALSE(std::filesystem::exists(key_path));  // nothing before the first use
  std::string first = box.Seal("p@ss w\xc3\xb6rd");
  std::string second = box.Seal("p@ss w\xc3\xb6rd");
  EXPECT_NE(first, second);  // a new nonce each time
  EXPECT_EQ(first.find("p@ss"), std::string::npos);
  EXPECT_EQ(box.Open(first), "p@ss w\xc3\xb6rd");
  EXPECT_EQ(box.Open(box.Seal("")), "");
  EXPECT_EQ(FileMode(key_path), 0600u);
  EXPECT_EQ(FileMode(dir.Path("conf/zelmysqlphp")), 0700u);
  EXPECT_EQ(zeltest::ReadFile(key_path).size(), 65u);  // 64 hexadecimal digits and a line feed

  CZelSecretBox again(key_path);  // the same key from the file
  EXPECT_EQ(again.Open(second), "p@ss w\xc3\xb6rd");
}

TEST(SecretBoxTest, RefusesAWrongOrMissingKeyAndAlteredValues) {
  TempDir dir;
  CZelSecretBox box(dir.Path("a.key"));
  std::string sealed = box.Seal("secret");

  CZelSecretBox other(dir.Path("b.key"));
  // Without this call b.key would not exist, and opening would report a missing file instead of a
  // wrong key.
  other.Seal("x");  // makes a different key
  EXPECT_EQ(ErrorOf([&] { other.Open(sealed); }),
            "A protected value cannot be opened with the key file \"" + dir.Path("b.key") +
                "\": the key is not the one it was sealed with, or the value was altered.");

  CZelSecretBox missing(dir.Path("none.key"));
  EXPECT_EQ(
      ErrorOf([&] { missing.Open(sealed); }),
      "The key file \"" + dir.Path("none.key") + "\" of the protected values does not exist.");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("none.key")));  // reading makes no key

  std::string altered = sealed;
  // The replacement always differs from the old character and is itself a base64 digit, so the
  // value is refused for its altered content rather than for a bad character.
  altered[30] = altered[30] == 'A' ? 'B' : 'A';
  EXPECT_THROW(box.Open(altered), CZelHostError);
  EXPECT_THROW(box.Open("not base64!"), CZelHostError);
  EXPECT_THROW(box.Open(""), CZelHostError);
}

TEST(SecretBoxTest, RefusesKeyFilesOthersCanReadAndFilesWithoutAKey) {
  TempDir dir;
  std::string open_key = dir.Path("open.key");
  {
    CZelSecretBox box(open_key);
    box.Seal("x");
  }
  chmod(open_key.c_str(), 0644);
  // A new box has not used the key yet, so its first Seal meets the file with the widened mode.
  CZelSecretBox box(open_key);
  EXPECT_EQ(ErrorOf([&] { box.Seal("x"); }),
            "The key file \"" + open_key +
                "\" may be read by other users; it must belong to you with mode 0600.");

  std::string bad_key = dir.Path("bad.key");
  zeltest::WriteFile(bad_key, "not a key\n");
  // With mode 0600 the permission check passes and the content is what gets refused.
  chmod(bad_key.c_str(), 0600);
  CZelSecretBox bad(bad_key);
  EXPECT_EQ(ErrorOf([&] { bad.Seal("x"); }),
            "The key file \"" + bad_key + "\" does not hold a key.");
}

}  // namespace
