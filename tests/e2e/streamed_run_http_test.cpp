// The streamed run over HTTP, through PHP's built-in web server under a shared host's limits
// (memory_limit=128M): a database converted by the host runs to "Complete" in steps of a count of
// statements, each page answered with HTTP 200, valid HTML and streamed as it is made, and every
// value on the server equals the source; nothing is given or done without the key, and a second
// run after completion changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/html_text.h"
#include "e2e/source_comparison.h"
#include "e2e/sql_client.h"
#include "e2e/sql_text.h"
#include "e2e/streamed_database.h"
#include "e2e/streamed_run_test.h"

namespace zel_e2e {
namespace {

struct DataCase {
  const char* name;
  std::vector<std::string> options;
  bool compressed;  // whether parts are expected to be compressed
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

class StreamedRunOverHttp : public StreamedRunTest, public ::testing::WithParamInterface<DataCase> {
 protected:
  // Waits until a connection to the server waits for a metadata lock; false when none does
  // within two minutes.
  bool SomeoneWaitsForTheLock() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Rows("SELECT COUNT(*) FROM information_schema.PROCESSLIST"
               " WHERE STATE = 'Waiting for table metadata lock';") != "0\n") {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// Whether the page's first progress line ("N of M") arrived in an earlier read than its last
// bytes: the page was sent while it was being made, not all at its end.
bool ProgressArrivedBeforeTheEnd(const HttpResponse& response) {
  static const std::regex progress(R"([0-9]+ of [0-9]+)");
  std::smatch match;
  if (!std::regex_search(response.body, match, progress) || response.chunks.size() < 2) {
    return false;
  }
  const size_t end = static_cast<size_t>(match.position(0) + match.length(0)) - 1;
  return response.ChunkHolding(end) < response.chunks.size() - 1;
}

TEST_P(StreamedRunOverHttp, RunsToCompleteInStepsWithEveryValueEqual) {
  ASSERT_NO_FATAL_FAILURE(Convert(GetParam().options));
  ASSERT_GE(output_.parts.size(), 3u) << "the data should fill several parts";
  size_t compressed = 0;
  for (const std::string& part : output_.parts) compressed += PartIsCompressed(part) ? 1 : 0;
  if (GetParam().compressed) {
    EXPECT_GT(compressed, 0u);
  } else {
    EXPECT_EQ(compressed, 0u);
  }

  StartWebServer();
  RunnerSession session = NewSession();
  session.Open();
  while (CountRows(kBulkTable) < 0 && session.Next() != nullptr) {
  }
  ASSERT_GE(CountRows(kBulkTable), 0) << "the bulk table was never created";
  ASSERT_LT(CountRows(kBulkTable), kBulkRows) << "the bulk table was loaded in one request";
  // A page is sent while it is made: a transaction that has read the bulk table holds it (a
  // shared metadata lock) until the page that reports the table's last rows has arrived that far
  // and the index that the runner adds after those rows waits for the lock. The rest of that page
  // can only come after.
  std::optional<SqlClient> holder;
  ASSERT_NO_THROW(holder.emplace(*server_));
  ASSERT_NO_THROW(
      holder->Run(std::string("START TRANSACTION; SELECT COUNT(*) FROM ") + kBulkTable + ";"));
  const std::string all_rows = std::string(kBulkTable) + ": " + std::to_string(kBulkRows) + " of " +
                               std::to_string(kBulkRows) + " rows";
  bool waited = false;
  session.SetReader([&](const std::string& body) {
    if (!holder || body.find(all_rows) == std::string::npos) return;
    waited = SomeoneWaitsForTheLock();
    holder.reset();
  });
  const RunnerPage& last = session.RunToEnd();
  session.SetReader(nullptr);
  ASSERT_TRUE(SaysComplete(last.response.body))
      << last.request << ": " << last.response.Describe() << "\n"
      << VisibleText(last.response.body);
  EXPECT_TRUE(waited) << "the page that reported \"" << all_rows
                      << "\" ended before the index of the table";

  size_t posts = 0;
  size_t streamed = 0;
  for (const RunnerPage& page : session.pages()) {
    ExpectPage(page, 200);
    if (page.request.rfind("POST", 0) == 0) ++posts;
    if (ProgressArrivedBeforeTheEnd(page.response)) ++streamed;
  }
  // Each request runs kStepStatements statements of the data, the last one the rest: when they
  // divide evenly, the rest is only the session's step at the end, which counts as none.
  const long long statements = DataStatements(output_);
  ASSERT_GT(statements, 2 * kStepStatements) << "the load should take several requests";
  EXPECT_EQ(posts, static_cast<size_t>(statements / kStepStatements + 1))
      << statements << " statements, " << kStepStatements << " a request";
  EXPECT_GT(streamed, 0u) << "no page arrived in pieces";

  EXPECT_EQ(Differences(), std::vector<std::string>{});
  // After completion only the completion mark remains.
  EXPECT_EQ(ProgressRows(), output_.manifest.value("conversion", std::string()) + "\tcomplete\t" +
                                std::to_string(output_.manifest.value("steps", 0)) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Streamed, StreamedRunOverHttp,
                         ::testing::Values(DataCase{"gzip", {}, true},
                                           DataCase{"plain", {"--no-compress"}, false}),
                         [](const ::testing::TestParamInfo<DataCase>& info) {
                           return std::string(info.param.name);
                         });

// A request without the right key: what it sends, and whether it comes before or after the run.
struct KeylessRequest {
  const char* name;
  bool post;
  // The query of the address and the form fields of a POST; "@KEY@" is the right key.
  std::string query;
  FormFields fields;
};

std::string WithKey(std::string text, const std::string& key) {
  const size_t at = text.find("@KEY@");
  if (at != std::string::npos) text.replace(at, 5, key);
  return text;
}

class StreamedRunKeyTest : public StreamedRunTest {
 protected:
  // Sends each request; expects HTTP 403, no row or name of the data in the answer, and the
  // database unchanged.
  void ExpectRefused(const std::vector<KeylessRequest>& requests) {
    const std::string before = TargetSnapshot();
    for (const KeylessRequest& request : requests) {
      FormFields fields;
      for (const auto& [name, value] : request.fields) {
        fields.emplace_back(name, WithKey(value, output_.key));
      }
      const std::string target = output_.url_path + WithKey(request.query, output_.key);
      const HttpResponse response =
          request.post ? HttpPost(web_->port(), target, fields) : HttpGet(web_->port(), target);
      EXPECT_EQ(response.status, 403) << request.name << ": " << response.Describe();
      EXPECT_EQ(response.body.find(kBulkTable), std::string::npos) << request.name;
      EXPECT_EQ(TargetSnapshot(), before) << request.name;
    }
  }
  // Every table on the target (the progress table too) with MySQL's checksum of its rows.
  std::string TargetSnapshot() const {
    std::string tables;
    for (const auto& row : SplitRows(
             Rows("SELECT HEX(TABLE_NAME) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                  "DATABASE() AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME;"))) {
      tables += (tables.empty() ? "" : ", ") + Backquoted(FromHex(row[0]));
    }
    return tables.empty() ? "" : Rows("CHECKSUM TABLE " + tables + ";");
  }
};

// The parts give nothing over HTTP; requests without or with a wrong key are refused with 403
// and change nothing, before the run and after it.
TEST_F(StreamedRunKeyTest, NothingIsGivenOrDoneWithoutTheKey) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  StartWebServer();
  for (const std::string& part : output_.parts) {
    const std::string path = output_.url_path.substr(0, output_.url_path.rfind('/') + 1) +
                             part.substr(output_.folder.size() + 1);
    const HttpResponse response = HttpGet(web_->port(), path);
    EXPECT_LE(response.body.size(), 8u) << path << ": " << response.Describe() << "\n"
                                        << response.body.substr(0, 200);
    EXPECT_EQ(response.body.find("INSERT"), std::string::npos) << path;
  }

  const std::string wrong(32, '0');
  std::string upper = output_.key;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<KeylessRequest> requests = {
      {"GET without a key", false, "", {}},
      {"GET with a wrong key", false, "?key=" + wrong, {}},
      {"GET with the key in upper case", false, "?key=" + upper, {}},
      {"GET with the key cut short", false, "?key=" + output_.key.substr(0, 31), {}},
      {"POST run without a key", true, "", {{"action", "run"}}},
      {"POST run with a wrong key", true, "", {{"key", wrong}, {"action", "run"}}},
      {"POST rerun with a wrong key", true, "", {{"key", wrong}, {"action", "rerun"}}},
      {"POST run with the key in the address only", true, "?key=@KEY@", {{"action", "run"}}},
  };
  ExpectRefused(requests);
  EXPECT_EQ(TargetSnapshot(), "") << "the database was not empty before the run";

  RunnerSession session = NewSession();
  ASSERT_TRUE(SaysComplete(session.RunToEnd().response.body));
  ExpectRefused(requests);
  EXPECT_EQ(Differences(), std::vector<std::string>{});
}

// After completion, opening the page again, submitting a run and running it from the command
// line all say that it is complete and change nothing: a value changed on the server since stays.
TEST_F(StreamedRunKeyTest, SecondRunAfterCompletionChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  StartWebServer();
  RunnerSession session = NewSession();
  ASSERT_TRUE(SaysComplete(session.RunToEnd().response.body));
  const std::string progress = ProgressRows();
  Rows(std::string("UPDATE ") + kBulkTable + " SET quantity = -42 WHERE id = 1;");
  const std::string before = TargetSnapshot();

  RunnerSession again = NewSession();
  ExpectPage(again.Open(), 200);
  EXPECT_TRUE(SaysComplete(again.last().response.body)) << VisibleText(again.last().response.body);
  ExpectPage(again.Post({{"key", output_.key}, {"action", "run"}}), 200);
  EXPECT_TRUE(SaysComplete(again.last().response.body)) << VisibleText(again.last().response.body);
  const ProcessResult command_line = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(command_line.exit_code, 0) << command_line.Describe() << "\n" << command_line.err;
  EXPECT_NE(command_line.out.find("Complete"), std::string::npos) << command_line.out;

  EXPECT_EQ(TargetSnapshot(), before);
  EXPECT_EQ(ProgressRows(), progress);
  EXPECT_EQ(Rows(std::string("SELECT quantity FROM ") + kBulkTable + " WHERE id = 1;"), "-42\n");
}

}  // namespace
}  // namespace zel_e2e
