// Every byte of a streamed run verified: a data part edited after the conversion, its size kept
// (a REAL value in a plain part, a compressed byte in a gzip part), is refused before the first
// write, by --sql too (which also refuses a part cut short), and where the load resumes inside
// the part over HTTP, before a statement of the edited chunk runs; with the part as written the
// load then completes. A REAL value changed on the server after the load is found by the
// checksum (the Complete page says it differs); a table of doubles and decimals at the edges of
// their text loads with a checksum that matches. The text that the private server gives for such
// numbers is the host's rule (ServerDoubleText, ServerDecimalText), for edge values and seeded
// random ones, and for the values the runner asks the server about before the first write.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/file_text.h"
#include "e2e/host_command.h"
#include "e2e/html_text.h"
#include "e2e/mariadb_dump.h"
#include "e2e/php_web_server.h"
#include "e2e/process_runner.h"
#include "e2e/runner_output.h"
#include "e2e/runner_session.h"
#include "e2e/source_comparison.h"
#include "e2e/sqlite_database.h"
#include "e2e/streamed_run_test.h"
#include "e2e/temp_folder.h"
#include "host/gunzip.h"
#include "host/runner/data_part_file.h"
#include "host/runner/table_checksum.h"
#include "host/source/value_text.h"

namespace zel_e2e {
namespace {

namespace fs = std::filesystem;

// The bytes of a chunk of a part's file, as the host hashes them (kPartChunkBytes).
constexpr int64_t kChunk = kPartChunkBytes;
// Rows of the table of readings: enough for a part of three chunks, in INSERTs of 50 rows.
constexpr int kReadings = 36000;
// The statements that one HTTP request of the resumed load takes: the first ends in the
// second chunk of the part, the next reaches the third.
constexpr int kStepStatements = 300;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// The text of `value` that reads back as it exactly, for SQLite's SQL.
std::string Exact(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

// Doubles at the edges of the server's text: zero of both signs, the limits of the positional
// form, 0.1 + 0.2, the largest and smallest, subnormals, integers held as reals, many digits.
std::vector<double> EdgeDoubles() {
  return {0.0,
          -0.0,
          0.1,
          0.1 + 0.2,
          1e-5,
          -1e-5,
          1e-4,
          1.5,
          3.0,
          -42.0,
          1e14,
          999999999999999.9,
          1e15,
          -1e15,
          1e15 + 1,
          1e16,
          1234567890123456.8,
          9007199254740992.0,
          9007199254740991.0,
          123456789012345680000.0,
          1e21,
          1e22,
          1e-14,
          1e-15,
          1.2345678901234567e-15,
          -1.2345678901234567e-15,
          1e-16,
          1.2345678901234567e-16,
          std::numeric_limits<double>::max(),
          std::numeric_limits<double>::lowest(),
          std::numeric_limits<double>::min(),
          std::numeric_limits<double>::denorm_min(),
          -std::numeric_limits<double>::denorm_min(),
          2.225073858507201e-308,
          0.30000000000000004,
          1.0000000000000002,
          0.9999999999999999,
          2.5000000000000004,
          1.7976931348623157e300,
          6.02214076e23,
          -273.15};
}

// Finite doubles from `random`: any bit pattern, and values of a few decimal digits.
std::vector<double> RandomDoubles(std::mt19937_64& random, size_t count) {
  std::vector<double> values;
  while (values.size() < count) {
    const uint64_t bits = random();
    double value = std::bit_cast<double>(bits);
    if (values.size() % 2 == 1) {
      value = static_cast<double>(static_cast<int64_t>(bits % 2000000001) - 1000000000) /
              std::pow(10.0, static_cast<double>(bits >> 60));
    }
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

class StreamedRunIntegrity : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure()) return;
    work_ = std::make_unique<TempFolder>("zel-e2e-integrity-");
    password_file_ = work_->path() + "/password";
    WritePasswordFile(password_file_);
  }

  void TearDown() override {
    if (web_) {
      if (HasFailure()) std::cout << "PHP web server log:\n" << web_->Log().substr(0, 20000);
      web_.reset();
    }
    work_.reset();
  }

  // A source of readings: a REAL value and a note per row, each REAL value's literal in the
  // INSERTs ending in ".25" (id + 0.25).
  std::string ReadingsSource() {
    const std::string path = work_->path() + "/readings.db";
    SqliteDatabase db(path);
    db.Exec(
        "CREATE TABLE readings (id INTEGER PRIMARY KEY, reading REAL NOT NULL, note TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kReadings) +
        ") INSERT INTO readings SELECT i, i + 0.25, printf('reading %060d', i) FROM n;");
    return path;
  }

  // Converts `source` into NAME.php and NAME.data in a folder of its own.
  void Convert(const std::string& source, const std::vector<std::string>& options) {
    const std::string folder = work_->path() + "/www" + std::to_string(++conversions_);
    fs::create_directory(folder);
    std::string why;
    const ProcessResult host =
        ConvertForRunner(source, folder, "shop", password_file_, options, *server_, output_, why);
    ASSERT_TRUE(host.Succeeded()) << host.Describe() << "\n" << why << "\n" << host.err;
  }

  // Tables on the target database: none when the runner wrote nothing.
  std::string TargetTables() const {
    return Rows("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                std::string(MariaDbServer::kDatabase) + "' ORDER BY TABLE_NAME;");
  }

  // The final report of the run, from the progress row's detail; null before one is made.
  nlohmann::json Report() const {
    const std::string detail = Rows(std::string("SELECT detail FROM ") + kProgressTable + ";");
    if (detail.empty()) return nullptr;
    const nlohmann::json parsed = nlohmann::json::parse(detail.substr(0, detail.size() - 1));
    return parsed.contains("report") ? parsed["report"] : nlohmann::json(nullptr);
  }

  // The report's line of a table.
  static nlohmann::json TableReport(const nlohmann::json& report, const std::string& name) {
    for (const auto& table : report["tables"]) {
      if (table["name"] == name) return table;
    }
    return nullptr;
  }

  // A web server on the output's folder that never ends a request by the clock (the count of
  // statements does), and a session on it.
  RunnerSession StartSession() {
    web_ = std::make_unique<PhpWebServer>(output_.folder,
                                          std::vector<std::string>{"max_execution_time=900"});
    web_->Start();
    return RunnerSession(*web_, output_.url_path, output_.key);
  }

  bool ProgressTableExists() const {
    return Rows("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                std::string(MariaDbServer::kDatabase) + "' AND TABLE_NAME = '" + kProgressTable +
                "';") == "1\n";
  }

  // The place where the load stands: the part (from 1) and the offset in its SQL text.
  std::pair<int, int64_t> Place() const {
    const std::string row =
        Rows(std::string("SELECT `part`, `offset` FROM ") + kProgressTable + ";");
    std::istringstream fields(row);
    int part = 0;
    int64_t offset = 0;
    fields >> part >> offset;
    return {part, offset};
  }

  std::unique_ptr<TempFolder> work_;
  std::string password_file_;
  RunnerOutput output_;
  int conversions_ = 0;
  std::unique_ptr<PhpWebServer> web_;
};

// The first ".25," of a REAL value in `text` from `from` on, before `to`, and the id of its row;
// npos when there is none.
size_t RealValueAt(const std::string& text, size_t from, size_t to, long long* id) {
  for (size_t at = text.find(".25,", from); at != std::string::npos && at < to;
       at = text.find(".25,", at + 1)) {
    size_t digits = at;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
    if (digits > 0 && text[digits - 1] == ',') {
      *id = std::stoll(text.substr(digits, at - digits));
      return at;
    }
  }
  return std::string::npos;
}

// A REAL value of `text` before `at` changed in its last digit before the point: the size kept.
void ChangeRealValue(std::string& text, size_t at) {
  text[at - 1] = text[at - 1] == '9' ? '8' : static_cast<char>(text[at - 1] + 1);
}

struct EditCase {
  const char* name;
  bool compress;  // a gzip part: a compressed byte changes, else a REAL value in plain text
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class StreamedRunIntegrityOfAPart : public StreamedRunIntegrity,
                                    public ::testing::WithParamInterface<EditCase> {};

TEST_P(StreamedRunIntegrityOfAPart, ASameSizeEditIsRefusedBeforeTheFirstWriteAndBySql) {
  const EditCase& c = GetParam();
  std::vector<std::string> options = {"--part-bytes", "200000", "--batch-rows", "50"};
  if (!c.compress) options.push_back("--no-compress");
  ASSERT_NO_FATAL_FAILURE(Convert(ReadingsSource(), options));
  ASSERT_GE(output_.parts.size(), 3u);
  // The last part, so that the parts before it pass their checks.
  const size_t index = output_.parts.size() - 1;
  const std::string path = output_.parts[index];
  ASSERT_EQ(PartIsCompressed(path), c.compress);
  const std::string written = ReadFile(path);
  std::string edited = written;
  size_t at = 0;
  if (c.compress) {
    at = edited.size() / 2;
    edited[at] = static_cast<char>(edited[at] ^ 0x10);
  } else {
    long long id = 0;
    at = RealValueAt(edited, edited.size() / 2, edited.size(), &id);
    ASSERT_NE(at, std::string::npos);
    ChangeRealValue(edited, at);
  }
  ASSERT_EQ(edited.size(), written.size());
  ASSERT_NO_FATAL_FAILURE(WriteBytes(path, edited));
  const int64_t first = static_cast<int64_t>(at) / kChunk * kChunk;
  const std::string refusal =
      "The data part shop.data/" + fs::path(path).filename().string() +
      " is not the one written for this conversion (its SHA-256 differs) in its bytes " +
      std::to_string(first) + " to " +
      std::to_string(std::min<int64_t>(first + kChunk, static_cast<int64_t>(written.size())) - 1) +
      ": upload it again, in binary mode.";

  const ProcessResult run = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(run.exit_code, 1) << run.Describe() << "\n" << run.err << "\n" << run.out;
  EXPECT_NE(run.err.find("Nothing was written."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
  EXPECT_EQ(TargetTables(), "") << "the runner wrote to the server";

  const ProcessResult sql = RunRunnerCommandLine(output_.runner_path, {"--sql"});
  EXPECT_EQ(sql.exit_code, 1) << sql.Describe() << "\n" << sql.err;
  EXPECT_NE(sql.err.find(refusal), std::string::npos) << sql.err;
  EXPECT_EQ(sql.out, "") << "--sql printed a part before it found the edit";

  // Cut short instead: --sql refuses it as well.
  ASSERT_NO_FATAL_FAILURE(WriteBytes(path, written.substr(0, written.size() - 100)));
  const ProcessResult cut = RunRunnerCommandLine(output_.runner_path, {"--sql"});
  EXPECT_EQ(cut.exit_code, 1) << cut.Describe() << "\n" << cut.err;
  EXPECT_NE(cut.err.find(" has " + std::to_string(written.size() - 100) + " bytes instead of " +
                         std::to_string(written.size())),
            std::string::npos)
      << cut.err;
  EXPECT_EQ(cut.out, "");

  // As written, --sql prints every part's SQL text, and the load completes.
  ASSERT_NO_FATAL_FAILURE(WriteBytes(path, written));
  const ProcessResult whole = RunRunnerCommandLine(output_.runner_path, {"--sql"});
  ASSERT_EQ(whole.exit_code, 0) << whole.Describe() << "\n" << whole.err;
  std::string text;
  for (const std::string& part : output_.parts) {
    const std::string file = ReadFile(part);
    const std::string sql_text = file.substr(file.find('\n') + 1);
    text += PartIsCompressed(part) ? zeltest::Gunzip(sql_text) : sql_text;
  }
  EXPECT_TRUE(whole.out == text) << "--sql printed " << whole.out.size()
                                 << " bytes, the parts hold " << text.size();
  const ProcessResult load = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(load.exit_code, 0) << load.Describe() << "\n" << load.err << "\n" << load.out;
}

INSTANTIATE_TEST_SUITE_P(Streamed, StreamedRunIntegrityOfAPart,
                         ::testing::Values(EditCase{"plain_real_value", false},
                                           EditCase{"gzip_compressed_byte", true}),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                           return std::string(info.param.name);
                         });

// Where the REAL value is edited: in the chunk where the load resumes, or in the next one.
class StreamedRunIntegrityWhereTheLoadResumes : public StreamedRunIntegrity,
                                                public ::testing::WithParamInterface<bool> {};

TEST_P(StreamedRunIntegrityWhereTheLoadResumes, AnEditedRealIsRefusedBeforeItsStatementRuns) {
  const bool later_chunk = GetParam();
  const std::string source = ReadingsSource();
  ASSERT_NO_FATAL_FAILURE(
      Convert(source, {"--no-compress", "--batch-rows", "50", "--step-seconds", "300",
                       "--step-statements", std::to_string(kStepStatements)}));
  ASSERT_EQ(output_.parts.size(), 1u);
  const std::string path = output_.parts[0];
  const std::string written = ReadFile(path);
  ASSERT_GT(static_cast<int64_t>(written.size()), 2 * kChunk + 100000)
      << "the part should have a third chunk";

  RunnerSession session = StartSession();
  session.Open();
  const RunnerPage* first = session.Next();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->response.status, 200) << first->response.body.substr(0, 3000);
  const auto [part, offset] = Place();
  ASSERT_EQ(part, 1);
  const int64_t place = static_cast<int64_t>(kPartExitLine.size()) + offset;
  ASSERT_EQ(place / kChunk, 1) << "the first request should end in the part's second chunk";
  const long long loaded = std::stoll(Rows("SELECT COUNT(*) FROM readings;"));
  ASSERT_GT(loaded, 0);
  const std::string progress = Rows(std::string("SELECT * FROM ") + kProgressTable + ";");

  // A REAL value after the place, in its chunk or at the start of the next one.
  const size_t from = static_cast<size_t>(later_chunk ? 2 * kChunk : place);
  const size_t to = static_cast<size_t>(later_chunk ? 3 * kChunk : 2 * kChunk - 20);
  long long id = 0;
  const size_t at = RealValueAt(written, from, to, &id);
  ASSERT_NE(at, std::string::npos);
  ASSERT_GT(id, loaded);
  std::string edited = written;
  ChangeRealValue(edited, at);
  ASSERT_NO_FATAL_FAILURE(WriteBytes(path, edited));

  const RunnerPage& refused = session.Reload();
  const std::string text = VisibleText(refused.response.body);
  const int64_t chunk = static_cast<int64_t>(at) / kChunk * kChunk;
  EXPECT_NE(text.find("The data part part-0001.php is not the one written for this conversion (its"
                      " SHA-256 differs) in its bytes " +
                      std::to_string(chunk) + " to " + std::to_string(chunk + kChunk - 1)),
            std::string::npos)
      << text.substr(0, 3000);
  EXPECT_FALSE(SaysComplete(refused.response.body));
  // Nothing of the edited statement, nor after it, reached the server.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM readings WHERE id >= " + std::to_string(id) + ";"), "0\n");
  if (!later_chunk) {
    // The chunk of the place is read first: nothing ran.
    EXPECT_EQ(Rows(std::string("SELECT * FROM ") + kProgressTable + ";"), progress);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM readings;"), std::to_string(loaded) + "\n");
  }

  // The part as written: the load resumes and completes, verified, every value as the source's.
  ASSERT_NO_FATAL_FAILURE(WriteBytes(path, written));
  session.Reload();
  const RunnerPage& last = session.RunToEnd();
  EXPECT_TRUE(SaysComplete(last.response.body)) << last.response.body.substr(0, 3000);
  const nlohmann::json report = Report();
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["verified"], true) << report.dump();
  EXPECT_EQ(TableReport(report, "readings")["checksum"], "matches") << report.dump();
  const DatabaseDump source_dump = SourceDump(source);
  const std::vector<std::string> differences =
      SourceDifferences(source_dump, TargetDump(*server_, source_dump), *server_);
  EXPECT_TRUE(differences.empty()) << differences.front();
}

INSTANTIATE_TEST_SUITE_P(Streamed, StreamedRunIntegrityWhereTheLoadResumes,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "in_the_next_chunk"
                                                         : "in_the_chunk_of_the_place");
                         });

// A REAL value changed on the server between the verification's requests (one table a request)
// makes the checksum of its table differ, on the Complete page, in the report, on the command
// line and on the status page afterwards.
TEST_F(StreamedRunIntegrity, ARealChangedOnTheServerAfterTheLoadIsFoundByTheChecksum) {
  const std::string source = work_->path() + "/two.db";
  {
    SqliteDatabase db(source);
    db.Exec(
        "CREATE TABLE first (id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO first VALUES (1, 'one'), (2, 'two');"
        "CREATE TABLE gauges (id INTEGER PRIMARY KEY, level REAL);"
        "INSERT INTO gauges VALUES (1, 0.5), (2, 2.5), (3, 1e15);");
  }
  ASSERT_NO_FATAL_FAILURE(Convert(source, {"--step-seconds", "300", "--step-statements", "1"}));
  RunnerSession session = StartSession();
  session.Open();
  const std::string verifying =
      std::string("SELECT COUNT(*) FROM ") + kProgressTable + " WHERE detail LIKE '%\"verify\"%';";
  for (int requests = 0; requests < 40; ++requests) {
    if (ProgressTableExists() && Rows(verifying) == "1\n") break;
    ASSERT_NE(session.Next(), nullptr) << session.last().response.body.substr(0, 3000);
  }
  ASSERT_EQ(Rows(verifying), "1\n") << "the verification did not begin";
  ASSERT_TRUE(Report().is_null()) << "the verification ended in one request";
  // The last digit of a double, the text one byte longer.
  server_->Query("UPDATE gauges SET level = 2.5000000000000004 WHERE id = 2;");

  const RunnerPage& last = session.RunToEnd();
  const std::string page = VisibleText(last.response.body);
  EXPECT_TRUE(SaysComplete(last.response.body)) << page.substr(0, 3000);
  EXPECT_NE(page.find("the verification found differences"), std::string::npos) << page;
  EXPECT_NE(page.find("gauges 3 3 differs"), std::string::npos) << page;
  EXPECT_NE(page.find("first 2 2 matches"), std::string::npos) << page;
  const nlohmann::json report = Report();
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["verified"], false);
  EXPECT_EQ(TableReport(report, "gauges")["checksum"], "differs") << report.dump();

  const ProcessResult again = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(again.exit_code, 1) << again.Describe() << "\n" << again.out << again.err;
  EXPECT_NE(again.out.find("differs"), std::string::npos) << again.out;
  const std::string status =
      VisibleText(RunnerSession(*web_, output_.url_path, output_.key).Open().response.body);
  EXPECT_NE(status.find("gauges 3 3 differs"), std::string::npos) << status;
}

// A table of doubles and decimals at the edges of their text, and seeded random doubles, loads
// with the checksum of each of its sums matching: the server agrees with the host's rule, and
// the runner's question about it before the first write found nothing to leave out.
TEST_F(StreamedRunIntegrity, EdgeDoublesAndDecimalsLoadWithTheirChecksumMatching) {
  const uint64_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::cout << "seed " << seed << "\n";
  std::mt19937_64 random(seed);
  const std::string source = work_->path() + "/edges.db";
  {
    SqliteDatabase db(source);
    db.Exec(
        "CREATE TABLE edges (id INTEGER PRIMARY KEY, value REAL, amount DECIMAL(20,6), note "
        "TEXT);");
    std::vector<std::vector<SqliteValue>> rows;
    std::vector<double> values = EdgeDoubles();
    for (double value : RandomDoubles(random, 3000)) values.push_back(value);
    const char* amounts[] = {"0", "-0.5",    "0.1", "12.25", "-99999999999999.999999",
                             "3", "0.000001"};
    for (size_t i = 0; i < values.size(); ++i) {
      rows.push_back({Integer(static_cast<int64_t>(i) + 1), Real(values[i]),
                      Real(std::stod(amounts[i % std::size(amounts)])),
                      i % 5 == 0 ? Null() : Text("value " + Exact(values[i]))});
    }
    rows.push_back({Integer(static_cast<int64_t>(values.size()) + 1), Null(), Null(), Null()});
    db.Insert("INSERT INTO edges VALUES (?, ?, ?, ?)", rows);
  }
  ASSERT_NO_FATAL_FAILURE(Convert(source, {"--batch-rows", "100"}));
  const nlohmann::json& table = output_.manifest["tables"][0];
  ASSERT_EQ(table["name"], "edges");
  ASSERT_EQ(table["number_sums"].size(), 2u) << table.dump();
  EXPECT_EQ(table["number_sums"][0]["type"], "DOUBLE");
  EXPECT_EQ(table["number_sums"][0]["columns"], nlohmann::json({"value"}));
  EXPECT_EQ(table["number_sums"][1]["type"], "DECIMAL");
  EXPECT_EQ(table["number_sums"][1]["columns"], nlohmann::json({"amount"}));

  const ProcessResult load = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(load.exit_code, 0) << load.Describe() << "\n" << load.err << "\n" << load.out;
  EXPECT_EQ(load.out.find("The checksums leave out"), std::string::npos) << load.out;
  const nlohmann::json report = Report();
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["verified"], true) << report.dump();
  const nlohmann::json edges = TableReport(report, "edges");
  EXPECT_EQ(edges["checksum"], "matches") << report.dump();
  EXPECT_EQ(edges["not_checked"], nlohmann::json::array()) << report.dump();
  EXPECT_EQ(report["notes"], nlohmann::json::array()) << report.dump();
}

// The text of DOUBLE and DECIMAL values on the private server, as CONCAT and LENGTH give it
// (the checksum's row text), is the host's rule: for the values the host writes (RealText and
// RealTextFixed of a double, integers), at the edges and seeded random; and for every value the
// runner asks the server about before the first write.
TEST_F(StreamedRunIntegrity, TheServersTextOfNumbersIsTheHostsRule) {
  const uint64_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::cout << "seed " << seed << "\n";
  std::mt19937_64 random(seed);

  // DOUBLE: the literal as the host writes a REAL value, or an integer.
  std::vector<std::string> doubles;
  for (double value : EdgeDoubles()) doubles.push_back(RealText(value));
  for (double value : RandomDoubles(random, 4000)) doubles.push_back(RealText(value));
  for (const char* integer : {"0", "7", "-12", "9007199254740992", "-9007199254740992"}) {
    doubles.push_back(integer);
  }
  // DECIMAL(p,s): positional literals, with fewer, as many and more digits after the point.
  struct Decimal {
    int precision;
    int scale;
    std::string literal;
  };
  std::vector<Decimal> decimals;
  const int scales[][2] = {{10, 0}, {10, 2}, {20, 6}, {38, 10}, {65, 30}};
  for (int i = 0; i < 2000; ++i) {
    const auto [precision, scale] = scales[i % std::size(scales)];
    const int whole = static_cast<int>(random() % static_cast<uint64_t>(precision - scale + 1));
    const int fraction = static_cast<int>(random() % static_cast<uint64_t>(scale + 3));
    std::string literal = random() % 2 ? "-" : "";
    for (int d = 0; d < std::max(whole, 1); ++d) {
      literal += static_cast<char>('0' + (d == 0 && whole > 1 ? 1 + random() % 9 : random() % 10));
    }
    if (whole == 0) literal.back() = '0';
    if (fraction > 0) literal += '.';
    for (int d = 0; d < fraction; ++d) literal += static_cast<char>('0' + random() % 10);
    // A literal of more than 65 digits is a DOUBLE to the server; a rounding up must fit too.
    if (whole + fraction > 65 || (fraction > scale && whole == precision - scale)) continue;
    decimals.push_back({precision, scale, literal});
  }
  for (const ZelNumberProbe& probe : NumberTextProbes()) {
    if (probe.type == "DOUBLE") {
      doubles.push_back(probe.value);
    } else {
      int precision = 0;
      int scale = 0;
      ASSERT_EQ(std::sscanf(probe.type.c_str(), "DECIMAL(%d,%d)", &precision, &scale), 2);
      decimals.push_back({precision, scale, probe.value});
      EXPECT_EQ(probe.text, ServerDecimalText(probe.value, scale)) << probe.value;
    }
  }
  for (const ZelNumberProbe& probe : NumberTextProbes()) {
    if (probe.type == "DOUBLE") {
      char text[kServerNumberTextBytes];
      EXPECT_EQ(probe.text, ServerDoubleText(probe.value, text)) << probe.value;
    }
  }

  std::string sql = "CREATE TABLE zel_doubles (i INT PRIMARY KEY, d DOUBLE);";
  for (size_t i = 0; i < doubles.size(); i += 500) {
    sql += "INSERT INTO zel_doubles VALUES ";
    for (size_t j = i; j < std::min(doubles.size(), i + 500); ++j) {
      sql += (j == i ? "(" : ",(") + std::to_string(j) + "," + doubles[j] + ")";
    }
    sql += ";";
  }
  server_->Query(sql);
  std::istringstream double_rows(
      Rows("SELECT i, CONCAT(d), LENGTH(d) FROM zel_doubles ORDER BY i;"));
  size_t count = 0;
  for (std::string line; std::getline(double_rows, line); ++count) {
    std::istringstream fields(line);
    size_t i = 0;
    std::string text;
    size_t length = 0;
    fields >> i >> text >> length;
    ASSERT_LT(i, doubles.size());
    char buffer[kServerNumberTextBytes];
    EXPECT_EQ(text, ServerDoubleText(doubles[i], buffer)) << "DOUBLE " << doubles[i];
    EXPECT_EQ(length, text.size()) << "DOUBLE " << doubles[i];
  }
  EXPECT_EQ(count, doubles.size());

  sql.clear();
  for (size_t i = 0; i < decimals.size(); ++i) {
    const std::string type = "DECIMAL(" + std::to_string(decimals[i].precision) + "," +
                             std::to_string(decimals[i].scale) + ")";
    const std::string table = "zel_decimal_" + std::to_string(decimals[i].precision) + "_" +
                              std::to_string(decimals[i].scale);
    sql += "CREATE TABLE IF NOT EXISTS " + table + " (i INT PRIMARY KEY, m " + type + ");" +
           "INSERT INTO " + table + " VALUES (" + std::to_string(i) + "," + decimals[i].literal +
           ");";
  }
  server_->Query(sql);
  std::string select;
  std::vector<std::string> tables;
  for (const Decimal& d : decimals) {
    const std::string table =
        "zel_decimal_" + std::to_string(d.precision) + "_" + std::to_string(d.scale);
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
  }
  for (const std::string& table : tables) {
    select += (select.empty() ? "" : " UNION ALL ") +
              std::string("SELECT i, CONCAT(m), LENGTH(m) FROM ") + table;
  }
  std::istringstream decimal_rows(Rows(select + " ORDER BY i;"));
  count = 0;
  for (std::string line; std::getline(decimal_rows, line); ++count) {
    std::istringstream fields(line);
    size_t i = 0;
    std::string text;
    size_t length = 0;
    fields >> i >> text >> length;
    ASSERT_LT(i, decimals.size());
    EXPECT_EQ(text, ServerDecimalText(decimals[i].literal, decimals[i].scale))
        << decimals[i].literal << " in DECIMAL(" << decimals[i].precision << ","
        << decimals[i].scale << ")";
    EXPECT_EQ(length, text.size()) << decimals[i].literal;
  }
  EXPECT_EQ(count, decimals.size());
}

}  // namespace
}  // namespace zel_e2e
