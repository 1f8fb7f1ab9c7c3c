// The data parts: the file of one part (exit line, plain or gzip where it pays, its hash) and
// the writer that the connection's plain SQL mode writes through (metadata lines, the cut at
// statement boundaries, the parts' figures).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "frame/library.h"
#include "host/runner/data_part_file.h"
#include "host/runner/data_part_writer.h"
#include "host/runner/sha256.h"
#include "gunzip.h"
#include "host_test_util.h"
#include "script/mysql_database_connection.h"

namespace {

using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;

// Bytes that do not compress.
std::string RandomBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 2463534242u;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state);
  }
  return bytes;
}

class DataPartFileTest : public testing::Test {
 protected:
  // Writes a part of `head` and `text`; returns it with the file's bytes in `file`.
  ZelDataPart Write(const std::string& head, const std::string& text, bool compress,
                    std::string& file) {
    WriteFile(dir_.Path("text.sql"), text);
    std::filesystem::remove(dir_.Path("part-0001.php"));
    ZelDataPart part =
        WriteDataPartFile(dir_.Path("text.sql"), dir_.Path("part-0001.php"), head, compress);
    file = ReadFile(dir_.Path("part-0001.php"));
    return part;
  }

  TempDir dir_;
};

TEST_F(DataPartFileTest, CompressesWhereItPaysAndKeepsTheExitLinePlain) {
  const std::string head = "-- ZelCoreMySQLPHP data, conversion x, part 1 of 1\n";
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "INSERT INTO `t` VALUES (" + std::to_string(i) + ");\n";
  std::string file;
  ZelDataPart part = Write(head, text, true, file);
  ASSERT_TRUE(file.starts_with(kPartExitLine));
  ASSERT_EQ(file.substr(kPartExitLine.size(), 2), "\x1f\x8b");
  EXPECT_TRUE(part.gzip);
  EXPECT_EQ(zeltest::Gunzip(file.substr(kPartExitLine.size())), head + text);
  EXPECT_EQ(part.file, "part-0001.php");
  EXPECT_EQ(part.bytes, static_cast<int64_t>(file.size()));
  EXPECT_EQ(part.sql_bytes, static_cast<int64_t>(head.size() + text.size()));
  EXPECT_EQ(part.sha256, Sha256Hex(file));
  EXPECT_EQ(zeltest::FileMode(dir_.Path("part-0001.php")), 0600u);
}

TEST_F(DataPartFileTest, StaysPlainWhereGzipDoesNotPayOrIsNotWanted) {
  const std::string head = "-- head\n";
  const struct {
    std::string text;
    bool compress;
  } cases[] = {
      {RandomBytes(100000), true},  // gzip would be larger than 90 % of it
      {std::string(100000, 'a'), false},
      {"", true},
  };
  for (const auto& c : cases) {
    std::string file;
    ZelDataPart part = Write(head, c.text, c.compress, file);
    EXPECT_FALSE(part.gzip);
    EXPECT_EQ(file, std::string(kPartExitLine) + head + c.text);
    EXPECT_EQ(part.bytes, static_cast<int64_t>(file.size()));
    EXPECT_EQ(part.sql_bytes, static_cast<int64_t>(head.size() + c.text.size()));
    EXPECT_EQ(part.sha256, Sha256Hex(file));
  }
}

TEST(DataPartNameTest, FourDigitsAtLeast) {
  EXPECT_EQ(DataPartName(1), "part-0001.php");
  EXPECT_EQ(DataPartName(42), "part-0042.php");
  EXPECT_EQ(DataPartName(12345), "part-12345.php");
}

// The connection in plain SQL mode writes through the part writer as the script writer drives
// it: before each statement its metadata, and a cut once the part holds the part size.
class DataPartWriterTest : public testing::Test {
 protected:
  DataPartWriterTest() { ZelMySQLPHPInit(u""); }
  ~DataPartWriterTest() override { ZelMySQLPHPDestroy(); }

  // Writes `statements` (kind and text) with parts of `part_bytes`; returns the parts.
  std::vector<ZelDataPart> WriteAll(
      const std::vector<std::pair<ZelStepMeta, std::u16string>>& statements, int64_t part_bytes,
      bool crlf = false) {
    CZelDataPartWriter parts(dir_.Root().string(), "0123456789abcdef0123456789abcdef", part_bytes,
                             false, crlf ? "\r\n" : "\n");
    CZelMySQLPHPDatabaseConnection connection;
    connection.SetPlainSql(1);
    connection.Create(zel::FromUtf8(parts.FirstTextPath()), u"shop", u"localhost", 3306, u"u", u"p",
                      crlf ? 1 : 0, 1, 1, 1);
    parts.Attach(connection.GetFile());
    connection.SetBeforeStatement([&parts] { parts.BeforeStatement(); });
    for (const auto& [meta, text] : statements) {
      if (parts.PartFull()) parts.Cut();
      parts.Next(meta);
      connection.WriteQuery(text, u"", 0);
    }
    connection.CloseFile();
    largest_ = parts.LargestStatement();
    steps_ = parts.Steps();
    return parts.Finish();
  }

  // The SQL text of a part written without compression.
  std::string Text(const ZelDataPart& part) {
    return ReadFile(dir_.Path(part.file)).substr(kPartExitLine.size());
  }

  TempDir dir_;
  int64_t largest_ = 0;
  int64_t steps_ = 0;
};

TEST_F(DataPartWriterTest, CutsAtStatementBoundariesOnceAPartHoldsThePartSize) {
  const ZelStepMeta session{ZelStepKind::kSession};
  const ZelStepMeta rows{ZelStepKind::kRows, 0, "", 2, 0};
  const std::u16string insert = u"INSERT INTO `t` VALUES (1),(2);";  // 31 bytes and a line feed
  std::vector<ZelDataPart> parts = WriteAll({{session, u"SET NAMES utf8mb4;"},
                                             {rows, insert},
                                             {rows, insert},
                                             {session, u"SET NAMES utf8mb4;"},
                                             {rows, insert}},
                                            150);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(Text(parts[0]),
            "-- ZelCoreMySQLPHP data, conversion 0123456789abcdef0123456789abcdef, part 1 of 2\n"
            "-- zel step=1 kind=session\n"
            "SET NAMES utf8mb4;\n"
            "-- zel step=2 kind=rows table=0 rows=2 done=0\n"
            "INSERT INTO `t` VALUES (1),(2);\n"
            "-- zel step=3 kind=rows table=0 rows=2 done=0\n"
            "INSERT INTO `t` VALUES (1),(2);\n");
  EXPECT_EQ(Text(parts[1]),
            "-- ZelCoreMySQLPHP data, conversion 0123456789abcdef0123456789abcdef, part 2 of 2\n"
            "-- zel step=4 kind=session\n"
            "SET NAMES utf8mb4;\n"
            "-- zel step=5 kind=rows table=0 rows=2 done=0\n"
            "INSERT INTO `t` VALUES (1),(2);\n");
  EXPECT_EQ(parts[0].first_step, 1);
  EXPECT_EQ(parts[0].last_step, 3);
  EXPECT_EQ(parts[1].first_step, 4);
  EXPECT_EQ(parts[1].last_step, 5);
  EXPECT_EQ(steps_, 5);
  EXPECT_EQ(largest_, 32);
  // The texts are gone; only the parts are left.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Root())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"part-0001.php", "part-0002.php"}));
}

TEST_F(DataPartWriterTest, SessionStatementsAloneNeverFillAPart) {
  const ZelStepMeta session{ZelStepKind::kSession};
  std::vector<ZelDataPart> parts =
      WriteAll({{session, u"SET NAMES utf8mb4;"},
                {session, u"SET FOREIGN_KEY_CHECKS = 0;"},
                {{ZelStepKind::kTable, 0, "t"}, u"CREATE TABLE `t` (`a` INT)"}},
               1);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_NE(Text(parts[0]).find("-- zel step=3 kind=table table=0 name=t\nCREATE TABLE"),
            std::string::npos);
}

TEST_F(DataPartWriterTest, EveryLineEndsWithTheConnectionsLineFeed) {
  std::vector<ZelDataPart> parts =
      WriteAll({{{ZelStepKind::kSql}, u"DELETE FROM `t`;"}}, 1000, true);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(Text(parts[0]),
            "-- ZelCoreMySQLPHP data, conversion 0123456789abcdef0123456789abcdef, part 1 of "
            "1\r\n-- zel step=1 kind=sql\r\nDELETE FROM `t`;\r\n");
}

}  // namespace
