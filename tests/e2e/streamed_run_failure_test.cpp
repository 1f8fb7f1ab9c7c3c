// A step that the server refuses half-way through the load: the page (HTTP 500) shows at once the
// table, the rows of the batch that failed and the server's error (escaped: a trigger's error
// text holds markup), and what to do; the next request answers HTTP 500 with that report and
// changes nothing; once the cause is fixed on the server, a reload resumes and completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "e2e/html_text.h"
#include "e2e/streamed_database.h"
#include "e2e/streamed_run_test.h"

namespace zel_e2e {
namespace {

struct FailureCase {
  const char* name;
  // Run on the server once the bulk table holds `done` rows; "@NEXT@" is the next row's key.
  std::string cause;
  std::string fix;
  // The rows that the cause puts into the bulk table itself.
  long long rows_of_cause;
  // What the page shows of the server's error.
  std::string error_text;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string WithNext(std::string sql, long long next) {
  for (size_t at = sql.find("@NEXT@"); at != std::string::npos; at = sql.find("@NEXT@")) {
    sql.replace(at, 6, std::to_string(next));
  }
  return sql;
}

class StreamedRunFailure : public StreamedRunTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StreamedRunFailure, IsShownEscapedAnsweredWith500AndResumesOnceFixed) {
  const FailureCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Convert({}, Runner::kCrashPoints));
  RunnerSession session = NewSession();
  ASSERT_TRUE(LoadPartOfTheBulkTable(session));
  const long long done = CountRows(kBulkTable);
  const long long held = done + c.rows_of_cause;  // what the table holds until the fix
  const std::string error_text = WithNext(c.error_text, done + 1);
  Rows(WithNext(c.cause, done + 1));
  web_->SetEnvironment("ZELMYSQLPHP_CRASH_AT", "");
  web_->Start();

  // The failure, shown in the page of the request that met it, under 500.
  const RunnerPage& failed = session.Reload();
  ExpectPage(failed, 500);
  const std::string text = VisibleText(failed.response.body);
  EXPECT_NE(text.find(error_text), std::string::npos) << text;
  EXPECT_NE(text.find(kBulkTable), std::string::npos) << text;
  // The rows of the INSERT that failed: the next row and the last of its batch of 50.
  const std::regex rows("\\b" + std::to_string(done + 1) + "\\b.*\\b" +
                        std::to_string(std::min<long long>(done + 50, kBulkRows)) + "\\b");
  EXPECT_TRUE(std::regex_search(text, rows)) << text;
  EXPECT_EQ(failed.response.body.find("<script>document"), std::string::npos);
  EXPECT_EQ(failed.response.body.find("<b id="), std::string::npos);
  EXPECT_EQ(CountRows(kBulkTable), held);

  // The next request retries the step, fails again and answers 500 with the report.
  const RunnerPage& again = session.Reload();
  ExpectPage(again, 500);
  EXPECT_NE(VisibleText(again.response.body).find(error_text), std::string::npos)
      << VisibleText(again.response.body);
  EXPECT_EQ(again.response.body.find("<script>document"), std::string::npos);
  EXPECT_FALSE(RunnerSession::NextForm(again.response.body).has_value())
      << "a failed page must not go on by itself";
  EXPECT_EQ(CountRows(kBulkTable), held);

  // Fixed on the server: a reload resumes and the run completes with every value equal.
  Rows(WithNext(c.fix, done + 1));
  const size_t first_resumed = session.pages().size();
  session.Reload();
  const RunnerPage& last = session.RunToEnd();
  for (size_t i = first_resumed; i < session.pages().size(); ++i) {
    ExpectPage(session.pages()[i], 200);
  }
  ASSERT_TRUE(SaysComplete(last.response.body)) << VisibleText(last.response.body);
  EXPECT_EQ(Differences(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Streamed, StreamedRunFailure,
    ::testing::Values(FailureCase{"trigger_error_with_markup", kRefusingTrigger,
                                  kDropRefusingTrigger, 0, kMarkupError},
                      FailureCase{"key_taken_on_the_server",
                                  std::string("INSERT INTO ") + kBulkTable +
                                      " (id, customer) VALUES (@NEXT@, 'taken');",
                                  std::string("DELETE FROM ") + kBulkTable + " WHERE id = @NEXT@;",
                                  1, "Duplicate entry '@NEXT@'"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel_e2e
