// The streamed run over HTTP, through PHP's built-in web server under a shared host's limits
// (memory_limit=128M): a database converted by the host runs to "Complete" in steps of a count of
// statements, each page answered with HTTP 200 and valid HTML, and every value on the server
// equals the source; without the key a request gets the key page, which names nothing, and
// nothing is done; a second run after completion changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/html_text.h"
#include "e2e/html_validator.h"
#include "e2e/source_comparison.h"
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

class StreamedRunOverHttp : public StreamedRunTest,
                            public ::testing::WithParamInterface<DataCase> {};

// The value of the page's progress bar (<progress id="zel-bar" ... value="37.5">); -1 without one.
double ProgressBarValue(const std::string& html) {
  static const std::regex bar(R"re(<progress id="zel-bar" max="100" value="([0-9.]+)")re");
  std::smatch match;
  return std::regex_search(html, match, bar) ? std::stod(match[1]) : -1.0;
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
  const RunnerPage& last = session.RunToEnd();
  ASSERT_TRUE(SaysComplete(last.response.body))
      << last.request << ": " << last.response.Describe() << "\n"
      << VisibleText(last.response.body);

  // Every page is sent whole once its request is done, with the progress it left: the bar
  // goes up from page to page to 100 on the last.
  size_t posts = 0;
  std::vector<double> percents;
  for (const RunnerPage& page : session.pages()) {
    ExpectPage(page, 200);
    if (page.request.rfind("POST", 0) != 0) continue;
    ++posts;
    percents.push_back(ProgressBarValue(page.response.body));
  }
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()))
      << ::testing::PrintToString(percents);
  EXPECT_EQ(percents.back(), 100.0);
  EXPECT_GE(std::set<double>(percents.begin(), percents.end()).size(), 3u);
  // Each request runs kStepStatements statements of the data, the last one the rest: when they
  // divide evenly, the rest is only the session's step at the end, which counts as none.
  const long long statements = DataStatements(output_);
  ASSERT_GT(statements, 2 * kStepStatements) << "the load should take several requests";
  EXPECT_EQ(posts, static_cast<size_t>(statements / kStepStatements + 1))
      << statements << " statements, " << kStepStatements << " a request";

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

// A request without the right key: what it sends, and the status of its answer, the key page.
struct KeylessRequest {
  const char* name;
  bool post;
  // The query of the address and the form fields of a POST; "@KEY@" is the right key.
  std::string query;
  FormFields fields;
  int status = 403;  // 200 for a GET without any key: the address holds it after '#'
};

std::string WithKey(std::string text, const std::string& key) {
  const size_t at = text.find("@KEY@");
  if (at != std::string::npos) text.replace(at, 5, key);
  return text;
}

class StreamedRunKeyTest : public StreamedRunTest {
 protected:
  // Sends each request; expects its status, the key page (its form, valid HTML, nothing of the
  // product, the data or the server in it) and the database unchanged.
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
      EXPECT_EQ(response.status, request.status) << request.name << ": " << response.Describe();
      EXPECT_EQ(response.body.find(kBulkTable), std::string::npos) << request.name;
      EXPECT_NE(response.body.find("<form id=\"key\" method=\"post\""), std::string::npos)
          << request.name << ":\n"
          << response.body;
      std::string lower = response.body;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(lower.find("zel"), std::string::npos) << request.name << ": names the product";
      const HtmlCheck check = CheckHtml(response.body);
      EXPECT_TRUE(check.Valid()) << request.name << ":\n" << check.messages;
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

// The parts give nothing over HTTP; requests without or with a wrong key get the key page (a
// wrong key under 403) and change nothing, before the run and after it.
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
      {"GET without a key", false, "", {}, 200},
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
