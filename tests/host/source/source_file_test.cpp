// The file a database is read from: the source refuses any that is no regular file before
// SQLite opens it, which for a pipe would wait for a writer for ever.
#include "host/source/source_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/source/sqlite_source.h"
#include "host_test_util.h"

namespace {

using zeltest::TempDir;

TEST(SourceFileTest, NamesTheKindOfAFileThatIsNoRegularFile) {
  TempDir dir;
  const std::string pipe = dir.Path("pipe.db");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string database = dir.Path("shop.db");
  zeltest::MakeDatabase(database, "CREATE TABLE t(a);");
  const std::string link = dir.Path("link.db");
  std::filesystem::create_symlink(database, link);
  EXPECT_EQ(SourceFileProblem(pipe),
            "is a pipe, not a regular file; SQLite reads a database from a regular file only, so "
            "save it into one first");
  EXPECT_EQ(SourceFileProblem("/dev/null"), "is a character device, not a regular file");
  EXPECT_EQ(SourceFileProblem(dir.Root().string()), "is a folder, not a regular file");
  EXPECT_EQ(SourceFileProblem(database), std::nullopt);
  EXPECT_EQ(SourceFileProblem(link), std::nullopt);
  EXPECT_EQ(SourceFileProblem(dir.Path("missing.db")), std::nullopt);  // SQLite says why
}

// The test holds both ends of the pipe open, so that a source that did open it would fail to
// read a database rather than wait.
TEST(SourceFileTest, TheSourceRefusesAPipeBeforeOpeningIt) {
  TempDir dir;
  const std::string pipe = dir.Path("pipe.db");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int held = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  try {
    CZelSQLiteSource source(pipe);
    ADD_FAILURE() << "a pipe was opened as a database";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The SQLite database \"" + pipe +
                  "\" is a pipe, not a regular file; SQLite reads a database from a regular "
                  "file only, so save it into one first.");
  }
  ::close(held);
}

}  // namespace
