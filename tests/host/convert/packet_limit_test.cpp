// The packet limit measures the INSERT that is written, whatever the quoting of its names and
// values. For a table and a column whose names hold a backquote (doubled in the INSERT) and a row
// of a 2,000-character text that SQL escapes in part, the host reports as needed the bytes of the
// INSERT in the output as MySQL receives it (the packet's command byte, then the statement),
// refuses a --max-packet one byte smaller with its sentence, and converts with exactly that size:
// in both formats, with every row writer.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frame/library.h"
#include "host/base/host_error.h"
#include "host/convert/conversion_observer.h"
#include "host/convert/convert_options.h"
#include "host/convert/converter.h"
#include "host/runner/data_part_file.h"
#include "host_test_util.h"

namespace {

namespace fs = std::filesystem;
using zeltest::ReadFile;

// The rows of the table; the row formatter works on several threads from 4,096 rows on.
constexpr int kRows = 4200;
constexpr int kLongRow = 2100;
// What MySQL receives before a statement: the command byte of the packet.
constexpr int64_t kCommandBytes = 1;

class CZelQuietObserver : public CZelConversionObserver {
 public:
  void Warning(const std::string&) override { ++warnings_; }
  int64_t Warnings() const override { return warnings_; }
  void Transient(const std::string&) override {}
  void BeginTable(const std::string&, int64_t) override {}
  void Rows(int64_t) override {}
  void EndTable() override {}
  void Stop() override {}

 private:
  int64_t warnings_ = 0;
};

// 2,000 characters: a quote and a backslash that SQL escapes, a line feed, a character of two
// bytes in UTF-8, then x's.
std::string LongText() {
  std::string text = "it's a \\ caf\xc3\xa9\n";  // 14 characters
  text += std::string(2000 - 14, 'x');
  return text;
}

// The text of a PHP single-quoted string's content: "\\" and "\'" stand for one character.
std::string PhpUnquoted(const std::string& quoted) {
  std::string text;
  for (size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size() &&
        (quoted[i + 1] == '\\' || quoted[i + 1] == '\'')) {
      ++i;
    }
    text += quoted[i];
  }
  return text;
}

struct Way {
  const char* name;
  ZelOutputFormat format;
  bool library_rows;
  int threads;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class PacketLimitTest : public testing::TestWithParam<Way> {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(ZelMySQLPHPInit(u""), 1); }
  static void TearDownTestSuite() { ZelMySQLPHPDestroy(); }

  PacketLimitTest() {
    zeltest::MakeDatabase(source_, "CREATE TABLE \"a`b\" (\"c`d\" TEXT);");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(source_.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "INSERT INTO \"a`b\" VALUES (?)", -1, &insert, nullptr),
              SQLITE_OK);
    const std::string long_text = LongText();
    for (int row = 1; row <= kRows; ++row) {
      const std::string text = row == kLongRow ? long_text : "y";
      sqlite3_bind_text(insert, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  // Converts with `max_packet` into OUTPUT.php (and its data folder) in the test's folder.
  void Convert(const std::string& output, int64_t max_packet) {
    ZelConvertOptions options;
    options.source = source_;
    options.output = dir_.Path(output + ".php");
    options.format = GetParam().format;
    options.library_rows = GetParam().library_rows;
    options.threads = GetParam().threads;
    options.no_compress = true;
    options.batch_rows = 1;  // each row an INSERT of its own
    options.max_packet = max_packet;
    options.quiet = true;
    CZelQuietObserver observer;
    ConvertDatabase(options, observer);
  }

  // The statements of the INSERTs in OUTPUT as MySQL receives them: in the single script unquoted
  // from mysql_query's PHP string, in the runner's data each on its own line.
  std::vector<std::string> Inserts(const std::string& output) {
    std::vector<std::string> inserts;
    if (GetParam().format == ZelOutputFormat::kScript) {
      const std::string script = ReadFile(dir_.Path(output + ".php"));
      const std::string open = "mysql_query('INSERT INTO ";
      for (size_t at = script.find(open); at != std::string::npos; at = script.find(open, at)) {
        at += open.size() - 12;
        const size_t end = script.find("')) {", at);
        inserts.push_back(PhpUnquoted(script.substr(at, end - at)));
      }
      return inserts;
    }
    for (int64_t n = 1; fs::exists(dir_.Path(output + ".data/" + DataPartName(n))); ++n) {
      const std::string part = ReadFile(dir_.Path(output + ".data/" + DataPartName(n)));
      for (size_t at = part.find("\nINSERT INTO "); at != std::string::npos;
           at = part.find("\nINSERT INTO ", at)) {
        ++at;
        const size_t end = part.find('\n', at);
        inserts.push_back(part.substr(at, end - at));
      }
    }
    return inserts;
  }

  // The INSERT of the long row.
  std::string LongInsert(const std::string& output) {
    std::string found;
    size_t count = 0;
    for (const std::string& insert : Inserts(output)) {
      EXPECT_TRUE(insert.starts_with("INSERT INTO `a``b` (`c``d`) VALUES (")) << insert;
      if (insert.find("caf\xc3\xa9") == std::string::npos) continue;
      found = insert;
      ++count;
    }
    EXPECT_EQ(count, 1u);
    return found;
  }

  zeltest::TempDir dir_;
  std::string source_ = dir_.Path("quoted.db");
};

TEST_P(PacketLimitTest, TheInsertsBytesAreExactlyWhatThePacketLimitTakes) {
  Convert("roomy", kDefaultMaxPacket);
  const std::string insert = LongInsert("roomy");
  // Names in backquotes, a backquote doubled; the text's quote, backslash and line feed escaped.
  EXPECT_EQ(insert, "INSERT INTO `a``b` (`c``d`) VALUES ('it\\'s a \\\\ caf\xc3\xa9\\n" +
                        std::string(2000 - 14, 'x') + "');");
  const int64_t needed = kCommandBytes + static_cast<int64_t>(insert.size());

  try {
    Convert("short", needed - 1);
    ADD_FAILURE() << "a --max-packet of " << needed - 1 << " is taken";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Row " + std::to_string(kLongRow) + " of the table \"a`b\" needs an INSERT of " +
                  std::to_string(needed) + " bytes, more than the server's max_allowed_packet of " +
                  std::to_string(needed - 1) +
                  " bytes (--max-packet): raise the server's limit and --max-packet, or leave the "
                  "table's rows out.");
  }
  EXPECT_FALSE(fs::exists(dir_.Path("short.php")));

  Convert("exact", needed);
  EXPECT_EQ(LongInsert("exact"), insert);
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndRowWriters, PacketLimitTest,
    testing::Values(Way{"ScriptRecordset", ZelOutputFormat::kScript, true, 1},
                    Way{"ScriptFormatter", ZelOutputFormat::kScript, false, 1},
                    Way{"ScriptFormatterOnThreads", ZelOutputFormat::kScript, false, 4},
                    Way{"RunnerRecordset", ZelOutputFormat::kRunner, true, 1},
                    Way{"RunnerFormatter", ZelOutputFormat::kRunner, false, 1},
                    Way{"RunnerFormatterOnThreads", ZelOutputFormat::kRunner, false, 4}),
    [](const testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace
