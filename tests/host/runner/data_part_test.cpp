// The data parts: the file of one part (exit line, plain or gzip where it pays, its hash, the
// member put together from the head and the text deflated apart) and the writer that the
// connection's plain SQL mode writes through (metadata lines, the cut at statement boundaries,
// the parts' figures, the compression on background threads and its failures).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "frame/library.h"
#include "gunzip.h"
#include "host/base/host_error.h"
#include "host/runner/data_part_file.h"
#include "host/runner/data_part_writer.h"
#include "host/runner/deflate_stream.h"
#include "host/runner/sha256.h"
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

// The names of the files in `folder`.
std::set<std::string> Entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// `bytes` deflated by CZelDeflateStream at the parts' level, ended by a full flush.
std::string DeflatedWithFullFlush(const std::string& bytes) {
  std::string out;
  CZelDeflateStream stream(kGzipLevel, [&](std::string_view piece) { out.append(piece); });
  stream.Add(bytes);
  stream.FullFlush();
  return out;
}

class DataPartFileTest : public testing::Test {
 protected:
  // Writes a part of `head` and `text` (deflated first when `compress`); returns it with the
  // file's bytes in `file`. The text is removed first when `drop_text`: a member that pays is
  // made without it.
  ZelDataPart Write(const std::string& head, const std::string& text, bool compress,
                    std::string& file, bool drop_text = false,
                    int64_t chunk_bytes = kPartChunkBytes) {
    WriteFile(dir_.Path("text.sql"), text);
    std::filesystem::remove(dir_.Path("part-0001.php"));
    std::filesystem::remove(dir_.Path("text.z"));
    ZelDeflatedText deflated;
    if (compress) {
      deflated = DeflateDataPartText(dir_.Path("text.sql"), dir_.Path("text.z"));
      EXPECT_EQ(deflated.text_bytes, static_cast<int64_t>(text.size()));
      EXPECT_EQ(deflated.bytes, static_cast<int64_t>(ReadFile(dir_.Path("text.z")).size()));
      EXPECT_EQ(zeltest::FileMode(dir_.Path("text.z")), 0600u);
    }
    if (drop_text) std::filesystem::remove(dir_.Path("text.sql"));
    ZelDataPart part = WriteDataPartFile(dir_.Path("text.sql"), dir_.Path("part-0001.php"), head,
                                         compress ? &deflated : nullptr, chunk_bytes);
    file = ReadFile(dir_.Path("part-0001.php"));
    return part;
  }

  TempDir dir_;
};

TEST_F(DataPartFileTest, CompressesWhereItPaysAndKeepsTheExitLinePlain) {
  const std::string head = "-- ZelCoreMySQLPHP data, conversion x, part 1 of 1\n";
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "INSERT INTO `t` VALUES (" + std::to_string(i) + ");\n";
  for (bool drop_text : {false, true}) {
    std::string file;
    ZelDataPart part = Write(head, text, true, file, drop_text);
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
}

// The member is put together from pieces, but its header is the one zlib writes itself.
TEST_F(DataPartFileTest, TheGzipHeaderIsZlibsOwn) {
  z_stream stream{};
  ASSERT_EQ(deflateInit2(&stream, kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  unsigned char zlib_member[64];
  stream.next_out = zlib_member;
  stream.avail_out = sizeof zlib_member;
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  deflateEnd(&stream);
  std::string file;
  ASSERT_TRUE(Write("-- head\n", std::string(1000, 'a'), true, file).gzip);
  EXPECT_EQ(file.substr(kPartExitLine.size(), 10),
            std::string(reinterpret_cast<const char*>(zlib_member), 10));
}

// A text deflated on its own is removed early only when its member pays whatever the head
// line: that holds while a head, deflated with its full flush, grows by at most 10 bytes.
TEST(DataPartHeadTest, AHeadLineGrowsByAtMost10BytesWhenDeflated) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{60}, size_t{90}, size_t{200}, size_t{4000}}) {
    const std::string random = RandomBytes(size);
    const std::string repeated(size, 'x');
    EXPECT_LE(DeflatedWithFullFlush(random).size(), size + 10) << size;
    EXPECT_LE(DeflatedWithFullFlush(repeated).size(), size + 10) << size;
  }
}

TEST(DataPartHeadTest, TheOutlookOfADeflatedTextHoldsForEveryHeadUpToItsLongest) {
  const int64_t head = 100;
  const struct {
    int64_t text_bytes;
    int64_t deflated_bytes;
    ZelGzipOutlook outlook;
  } cases[] = {
      {100000, 1000, ZelGzipOutlook::kPays},
      {100000, 89950, ZelGzipOutlook::kPays},        // 89950 + 128 <= 90 % of 100100
      {100000, 89970, ZelGzipOutlook::kDepends},     // 89970 + 128 > 90090: on the head
      {100000, 90072, ZelGzipOutlook::kDepends},     // pays if the head deflates to nothing
      {100000, 90073, ZelGzipOutlook::kDoesNotPay},  // 90073 + 18 > 90090
  };
  for (const auto& c : cases) {
    ZelDeflatedText deflated;
    deflated.text_bytes = c.text_bytes;
    deflated.bytes = c.deflated_bytes;
    EXPECT_EQ(GzipOutlook(deflated, head), c.outlook) << c.deflated_bytes;
  }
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
      {"x", true},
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

// The SHA-256 of each chunk of the file as written, exit line and gzip frame included: chunks
// that end inside a piece the writer puts, at the file's end and past it.
TEST_F(DataPartFileTest, EveryChunkOfTheFileHasItsSha256) {
  const std::string head = "-- head\n";
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "INSERT INTO `t` VALUES (" + std::to_string(i) + ");\n";
  text += RandomBytes(5000);
  for (bool compress : {false, true}) {
    std::string file;
    Write(head, text, compress, file);
    const int64_t size = static_cast<int64_t>(file.size());
    for (int64_t chunk :
         {int64_t{1000}, int64_t{4096}, size / 2, size, size + 1, kPartChunkBytes}) {
      ZelDataPart part = Write(head, text, compress, file, false, chunk);
      ASSERT_EQ(part.gzip, compress);
      std::vector<std::string> expected;
      for (int64_t at = 0; at < size; at += chunk) {
        expected.push_back(
            Sha256Hex(file.substr(static_cast<size_t>(at), static_cast<size_t>(chunk))));
      }
      EXPECT_EQ(part.chunk_sha256, expected) << "chunks of " << chunk << (compress ? ", gzip" : "");
      EXPECT_EQ(part.sha256, Sha256Hex(file));
    }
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

  // Writes `statements` (kind and text) with parts of `part_bytes`, compressed on `threads`
  // threads when `compress`; returns the parts.
  std::vector<ZelDataPart> WriteAll(
      const std::vector<std::pair<ZelStepMeta, std::u16string>>& statements, int64_t part_bytes,
      bool crlf = false, bool compress = false, int threads = 1) {
    CZelDataPartWriter parts(dir_.Root().string(), "0123456789abcdef0123456789abcdef", part_bytes,
                             compress, crlf ? "\r\n" : "\n", threads);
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
    largest_meta_ = parts.LargestStatementMeta();
    steps_ = parts.Steps();
    return parts.Finish();
  }

  // The SQL text of a part, inflated when it is compressed.
  std::string Text(const ZelDataPart& part) {
    std::string text = ReadFile(dir_.Path(part.file)).substr(kPartExitLine.size());
    return part.gzip ? zeltest::Gunzip(text) : text;
  }

  TempDir dir_;
  int64_t largest_ = 0;
  ZelStepMeta largest_meta_;
  int64_t steps_ = 0;
};

// The largest statement's metadata: the first statement of the largest size, in any part (the
// runner names its table and rows in the advice on max_allowed_packet).
TEST_F(DataPartWriterTest, KnowsWhatTheLargestStatementIs) {
  const ZelStepMeta session{ZelStepKind::kSession};
  const ZelStepMeta table{ZelStepKind::kTable, 1, "photos"};
  const ZelStepMeta one_row{ZelStepKind::kRows, 1, "", 1, 0};
  const ZelStepMeta two_rows{ZelStepKind::kRows, 0, "", 2, 0};
  WriteAll({{session, u"SET NAMES utf8mb4;"},
            {table, u"CREATE TABLE `photos` (`p` LONGBLOB);"},
            {two_rows, u"INSERT INTO `t` VALUES (1),(2);"},
            {one_row, u"INSERT INTO `photos` VALUES (0x0123456789abcdef0123456789abcdef);"},
            {two_rows, u"INSERT INTO `t` VALUES (0x0123456789abcdef),(0x0123456789abcdef);"}},
           60);
  EXPECT_EQ(largest_, 66);  // both INSERTs of the rows, the first of them taken
  EXPECT_EQ(largest_meta_.kind, ZelStepKind::kRows);
  EXPECT_EQ(largest_meta_.table, 1);
  EXPECT_EQ(largest_meta_.rows, 1);
}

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
            "-- ZelCoreMySQLPHP data, format 2, conversion 0123456789abcdef0123456789abcdef, part "
            "1 of 2\n"
            "-- zel step=1 kind=session\n"
            "SET NAMES utf8mb4;\n"
            "-- zel step=2 kind=rows table=0 rows=2 done=0\n"
            "INSERT INTO `t` VALUES (1),(2);\n"
            "-- zel step=3 kind=rows table=0 rows=2 done=0\n"
            "INSERT INTO `t` VALUES (1),(2);\n");
  EXPECT_EQ(Text(parts[1]),
            "-- ZelCoreMySQLPHP data, format 2, conversion 0123456789abcdef0123456789abcdef, part "
            "2 of 2\n"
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
  EXPECT_EQ(Entries(dir_.Root()), (std::set<std::string>{"part-0001.php", "part-0002.php"}));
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
  EXPECT_EQ(
      Text(parts[0]),
      "-- ZelCoreMySQLPHP data, format 2, conversion 0123456789abcdef0123456789abcdef, part 1 of "
      "1\r\n-- zel step=1 kind=sql\r\nDELETE FROM `t`;\r\n");
}

// Statements of a few kilobytes that compress well, and a short one last, alone in its part.
std::vector<std::pair<ZelStepMeta, std::u16string>> ManyParts() {
  std::vector<std::pair<ZelStepMeta, std::u16string>> statements;
  const ZelStepMeta rows{ZelStepKind::kRows, 0, "", 100, 0};
  for (int part = 0; part < 12; ++part) {
    statements.push_back({{ZelStepKind::kSession}, u"SET NAMES utf8mb4;"});
    std::u16string insert = u"INSERT INTO `t` VALUES ";
    for (int row = 0; row < 100; ++row) {
      insert += u'(';
      insert += zel::FromUtf8(std::to_string(part * 1000 + row));
      insert += u",'row text'),";
    }
    insert.back() = u';';
    statements.push_back({rows, insert});
  }
  statements.push_back({{ZelStepKind::kSql}, u"DELETE FROM `u`;"});
  return statements;
}

// The same statements with 1 and 4 threads compressing.
class DataPartWriterThreadsTest : public DataPartWriterTest,
                                  public testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Threads, DataPartWriterThreadsTest, testing::Values(1, 4));

TEST_P(DataPartWriterThreadsTest, CompressedPartsInflateToThePlainParts) {
  std::vector<std::string> plain;
  for (const ZelDataPart& part : WriteAll(ManyParts(), 1500)) plain.push_back(Text(part));
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Root())) {
    std::filesystem::remove(entry.path());
  }

  std::vector<ZelDataPart> parts = WriteAll(ManyParts(), 1500, false, true, GetParam());
  std::vector<std::string> texts;
  for (const ZelDataPart& part : parts) {
    const std::string file = ReadFile(dir_.Path(part.file));
    texts.push_back(Text(part));  // a whole gzip member where compressed
    EXPECT_EQ(part.bytes, static_cast<int64_t>(file.size())) << part.file;
    EXPECT_EQ(part.sql_bytes, static_cast<int64_t>(texts.back().size())) << part.file;
    EXPECT_EQ(part.sha256, Sha256Hex(file)) << part.file;
  }
  ASSERT_EQ(parts.size(), 13u);
  EXPECT_EQ(texts, plain);
  for (size_t i = 0; i + 1 < parts.size(); ++i) EXPECT_TRUE(parts[i].gzip) << parts[i].file;
  // Too short to pay for the gzip framing.
  EXPECT_FALSE(parts.back().gzip);
  EXPECT_EQ(parts[12].first_step, 25);
  // The texts and their compressed forms are gone; only the parts are left.
  std::set<std::string> names;
  for (const ZelDataPart& part : parts) names.insert(part.file);
  EXPECT_EQ(Entries(dir_.Root()), names);
}

// A compressed form that cannot be written (here a folder is in its place) fails the end, as a
// failure of writing the part file itself would, naming the first part concerned; the cuts
// before go on.
TEST_P(DataPartWriterThreadsTest, AFailureOfTheBackgroundCompressionIsReportedAtTheEnd) {
  std::filesystem::create_directory(dir_.Path("part-0004.z"));
  std::filesystem::create_directory(dir_.Path("part-0009.z"));
  try {
    WriteAll(ManyParts(), 1500, false, true, GetParam());
    FAIL() << "no failure";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(std::string(error.what()), "The compressed SQL text \"" + dir_.Path("part-0004.z") +
                                             "\" cannot be written: File exists.");
  }
}

// A writer destroyed before its end (an exception unwinding) ends its threads first.
TEST_P(DataPartWriterThreadsTest, AWriterLeftUnfinishedEndsItsThreads) {
  {
    CZelDataPartWriter parts(dir_.Root().string(), "0123456789abcdef0123456789abcdef", 1, true,
                             "\n", GetParam());
    CZelMySQLPHPDatabaseConnection connection;
    connection.SetPlainSql(1);
    connection.Create(zel::FromUtf8(parts.FirstTextPath()), u"shop", u"localhost", 3306, u"u", u"p",
                      0, 1, 1, 1);
    parts.Attach(connection.GetFile());
    connection.SetBeforeStatement([&parts] { parts.BeforeStatement(); });
    for (const auto& [meta, text] : ManyParts()) {
      if (parts.PartFull()) parts.Cut();
      parts.Next(meta);
      connection.WriteQuery(text, u"", 0);
    }
  }
  // Nothing writes here any more: what is left is removed for good.
  std::filesystem::remove_all(dir_.Root());
  EXPECT_FALSE(std::filesystem::exists(dir_.Root()));
  std::filesystem::create_directory(dir_.Root());
}

}  // namespace
