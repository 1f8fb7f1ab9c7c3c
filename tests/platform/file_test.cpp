/*
 * Exercises CZelFile against real files: creation, appending, buffering and the cause carried by
 * its exceptions, then the errno mapping and the GUID text. The file tests share a fixture that
 * gives each test its own path and removes the file afterwards. Contents are read back through a
 * separate stream, so a test can tell bytes still held in the buffer from bytes written out. Write
 * failures are provoked with the /dev/full device.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/guid.h"

namespace {

// Sees just what has reached the file, not what a CZelFile still holds. A file that cannot be
// opened also reads as empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The result -1 means that nothing was thrown, so no real cause may have that value. Exceptions of
// other types pass through and fail the test.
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
  // Members are initialized from top to bottom, and dir_ feeds path_, which feeds wpath_;
  // reordering them would read unset strings.
  std::string dir_ = ::testing::TempDir();
  // One file per test and process: CTest runs the tests of this suite at the same time.
  std::string path_ = dir_ + "file_test_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                      std::to_string(::getpid()) + ".txt";
  // The result is ignored because some tests never create the file.
  ~FileTest() override { std::remove(path_.c_str()); }
  ZelString wpath_ = zel::FromUtf8(path_);
};

TEST_F(FileTest, CreatesTruncatesAppendsOwnerOnly) {
  CZelFile file;
  file.Create(wpath_);
  file.Write("hello\n");
  file.Close();
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask strips the file type bits, leaving the permissions: read and write for the owner,
  // nothing for group and others.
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
  // This device opens normally but fails writes with ENOSPC, which stands in for a full disk.
  file.OpenForAppend(u"/dev/full");
  EXPECT_EQ(CauseOf([&] { file.Write("x"); }), kFileDiskFull);
}

TEST_F(FileTest, AppendedBytesReachTheFileInOrderWhenWrittenOut) {
  CZelFile file;
  file.Create(wpath_);
  file.Append("a");
  file.Append("b");
  EXPECT_EQ(ReadAll(path_), "");  // kept
  file.Write("c");                // writes the kept bytes first
  EXPECT_EQ(ReadAll(path_), "abc");
  file.Append("d");
  file.Flush();
  EXPECT_EQ(ReadAll(path_), "abcd");
  // A buffer's worth and more: written out as it fills, nothing lost at the seams.
  std::string big;
  // The bytes cycle through the alphabet, so a piece lost or swapped at a buffer boundary changes
  // the text.
  for (size_t i = 0; i < CZelFile::kBufferBytes + 10; ++i) big += static_cast<char>('a' + i % 26);
  file.Append(big.substr(0, 7));
  file.Append(big.substr(7));
  file.Append("e");
  // The three calls appended kBufferBytes + 11 bytes. One full buffer has followed the four bytes
  // of abcd, and 11 bytes wait for Close.
  EXPECT_EQ(ReadAll(path_).size(), 4 + CZelFile::kBufferBytes);
  file.Close();
  EXPECT_EQ(ReadAll(path_), "abcd" + big + "e");
  {
    CZelFile kept;
    kept.OpenForAppend(wpath_);
    kept.Append("f");
  }  // the destructor writes it out
  EXPECT_EQ(ReadAll(path_), "abcd" + big + "ef");
}

TEST_F(FileTest, FailedWriteOutIsReportedByTheCallThatWritesAndDropsTheBytes) {
  CZelFile file;
  EXPECT_EQ(CauseOf([&] { file.Append("x"); }), kFileInvalidHandle);
  file.OpenForAppend(u"/dev/full");
  file.Append("x");
  EXPECT_EQ(CauseOf([&] { file.Flush(); }), kFileDiskFull);
  EXPECT_EQ(CauseOf([&] { file.Flush(); }), -1);  // dropped, not tried again
  file.Append("y");
  EXPECT_EQ(CauseOf([&] { file.Close(); }), kFileDiskFull);
  EXPECT_FALSE(file.IsOpen());  // closed all the same
  file.OpenForAppend(u"/dev/full");
  // Exactly a buffer's worth makes Append itself write, so the failure surfaces here and Close
  // finds nothing left to write.
  EXPECT_EQ(CauseOf([&] { file.Append(std::string(CZelFile::kBufferBytes, 'z')); }), kFileDiskFull);
  EXPECT_EQ(CauseOf([&] { file.Close(); }), -1);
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
  EXPECT_EQ(FileCauseFromErrno(EFBIG), 13);  // beyond the file-size limit (ulimit -f)
  EXPECT_EQ(FileCauseFromErrno(EINVAL), 1);
}

TEST(GuidTest, HasRegistryFormAndVersion4) {
  ZelString a, b;
  ASSERT_TRUE(zel::NewGuidText(a));
  ASSERT_TRUE(zel::NewGuidText(b));
  EXPECT_NE(a, b);
  // 32 hex digits, four hyphens and two braces. The opening brace shifts the usual GUID positions
  // by one.
  ASSERT_EQ(a.size(), 38u);
  EXPECT_EQ(a[0], u'{');
  EXPECT_EQ(a[37], u'}');
  for (size_t i : {9u, 14u, 19u, 24u}) EXPECT_EQ(a[i], u'-');
  EXPECT_EQ(a[15], u'4');
  // The variant digit has the top bits 10, which leaves 8, 9, A and B.
  EXPECT_NE(ZelString(u"89AB").find(a[20]), ZelString::npos);
  for (char16_t c : a) {
    bool ok =
        c == u'{' || c == u'}' || c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
    EXPECT_TRUE(ok);
  }
}

}  // namespace
