#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/guid.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int CauseOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CZelFileError& e) {
    return e.cause;
  }
  return -1;
}

class FileTest : public ::testing::Test {
 protected:
  std::string dir_ = ::testing::TempDir();
  std::string path_ = dir_ + "file_test.txt";
  ZelString wpath_ = zel::FromUtf8(path_);
};

TEST_F(FileTest, CreatesTruncatesAppendsOwnerOnly) {
  CZelFile file;
  file.Create(wpath_);
  file.Write("hello\n");
  file.Close();
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  file.OpenForAppend(wpath_);
  file.Write("more");
  file.Close();
  EXPECT_EQ(ReadAll(path_), "hello\nmore");
  file.Create(wpath_);
  file.Close();
  EXPECT_EQ(ReadAll(path_), "");
  EXPECT_TRUE(CZelFile::Exists(wpath_));
  EXPECT_FALSE(CZelFile::Exists(wpath_ + u".none"));
}

TEST_F(FileTest, MapsFailuresOntoCauses) {
  CZelFile file;
  EXPECT_EQ(CauseOf([&] { file.Write("x"); }), kFileInvalidHandle);
  EXPECT_EQ(CauseOf([&] { file.OpenForAppend(wpath_ + u".none"); }), kFileNotFound);
  int missing_dir = CauseOf([&] { file.Create(zel::FromUtf8(dir_ + "no/such/dir/x.php")); });
  EXPECT_TRUE(missing_dir == kFileNotFound || missing_dir == kFileBadPath) << missing_dir;
  file.OpenForAppend(u"/dev/full");
  EXPECT_EQ(CauseOf([&] { file.Write("x"); }), kFileDiskFull);
}

TEST(FileCauseTest, MapsErrno) {
  EXPECT_EQ(FileCauseFromErrno(ENOENT), 2);
  EXPECT_EQ(FileCauseFromErrno(ENOTDIR), 3);
  EXPECT_EQ(FileCauseFromErrno(ENAMETOOLONG), 3);
  EXPECT_EQ(FileCauseFromErrno(EMFILE), 4);
  EXPECT_EQ(FileCauseFromErrno(EACCES), 5);
  EXPECT_EQ(FileCauseFromErrno(EPERM), 5);
  EXPECT_EQ(FileCauseFromErrno(EBADF), 6);
  EXPECT_EQ(FileCauseFromErrno(EIO), 10);
  EXPECT_EQ(FileCauseFromErrno(ENOSPC), 13);
  EXPECT_EQ(FileCauseFromErrno(EINVAL), 1);
}

TEST(GuidTest, HasRegistryFormAndVersion4) {
  ZelString a, b;
  ASSERT_TRUE(zel::NewGuidText(a));
  ASSERT_TRUE(zel::NewGuidText(b));
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 38u);
  EXPECT_EQ(a[0], u'{');
  EXPECT_EQ(a[37], u'}');
  for (size_t i : {9u, 14u, 19u, 24u}) EXPECT_EQ(a[i], u'-');
  EXPECT_EQ(a[15], u'4');
  EXPECT_NE(ZelString(u"89AB").find(a[20]), ZelString::npos);
  for (char16_t c : a) {
    bool ok = c == u'{' || c == u'}' || c == u'-' || (c >= u'0' && c <= u'9') ||
              (c >= u'A' && c <= u'F');
    EXPECT_TRUE(ok);
  }
}

}  // namespace
