/*
 * Implements the fixture that the streamed run tests share: it converts one source database into a
 * runner, serves that runner with a PHP web server and reads the outcome back from the MariaDB
 * target. Convert fills output_, which the web server and each session are then built from, so it
 * comes first. The source and the finished conversions outlive a single test and are reused by
 * later ones in the same process. The other methods drive requests, kill the server at chosen
 * crash points and judge progress solely from what the database holds.
 */
#include "e2e/streamed_run_test.h"

#include <signal.h>

#include <filesystem>
#include <iostream>
#include <thread>

#include "e2e/crash_point_runner.h"
#include "e2e/host_command.h"
#include "e2e/html_text.h"
#include "e2e/html_validator.h"
#include "e2e/source_comparison.h"
#include "e2e/sql_text.h"
#include "e2e/streamed_database.h"

namespace zel_e2e {

namespace fs = std::filesystem;

namespace {

// The source and the host's outputs, shared by the tests of one run of the binary.
struct SharedOutputs {
  std::unique_ptr<TempFolder> folder;
  std::string source;
  std::string password_file;
  DatabaseDump source_dump;
  // By the options of the conversion, joined.
  std::map<std::string, RunnerOutput> outputs;
};

// Built at the first call and kept until the process ends, so the folder and its outputs outlast
// each fixture object.
SharedOutputs& Shared() {
  static SharedOutputs shared;
  return shared;
}

// The time budget of a request is --step-seconds, at most a third of max_execution_time: this
// leaves it at the 300 seconds that the conversions give, so that the count of statements ends
// every request.
const std::vector<std::string> kStepsByCount = {"max_execution_time=900"};

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

}  // namespace

void StreamedRunTest::SetUp() {
  E2eTest::SetUp();
  if (HasFatalFailure()) return;
  // Every page of these tests is checked with tidy.
  if (!HaveTidy()) GTEST_SKIP() << "tidy is not installed (package tidy, group browser)";
  work_ = std::make_unique<TempFolder>("zel-e2e-streamed-");
}

void StreamedRunTest::TearDown() {
  if (web_) {
    // PHP's messages of a failed test help to find the cause.
    if (HasFailure()) std::cout << "PHP web server log:\n" << web_->Log().substr(0, 20000);
    web_.reset();
  }
  work_.reset();
}

// Builds the source once per process, then looks up the conversion by its runner and joined
// options. The key keeps the options' order, so the same options in another order are converted
// again.
void StreamedRunTest::Convert(const std::vector<std::string>& options, Runner runner) {
  SharedOutputs& shared = Shared();
  if (!shared.folder) {
    shared.folder = std::make_unique<TempFolder>("zel-e2e-streamed-outputs-");
    shared.source = shared.folder->path() + "/source.db";
    shared.password_file = shared.folder->path() + "/password";
    WritePasswordFile(shared.password_file);
    ASSERT_NO_THROW(BuildStreamedDatabase(shared.source, kBulkRows, kRowBytes));
    shared.source_dump = SourceDump(shared.source);
  }
  source_dump_ = &shared.source_dump;
  runner_ = runner;
  std::vector<std::string> all = {
      "--step-seconds", "300",    "--step-statements", std::to_string(kStepStatements),
      "--part-bytes",   "262144", "--batch-rows",      "50"};
  all.insert(all.end(), options.begin(), options.end());
  // The crash point runner is put in place of the file at output_.runner_path, so its folder must
  // not be shared with a conversion of the same options that uses the shipped runner.
  std::string joined = runner == Runner::kCrashPoints ? "(crash points) " : "";
  for (const std::string& option : all) joined += option + " ";
  auto found = shared.outputs.find(joined);
  if (found != shared.outputs.end()) {
    output_ = found->second;
    return;
  }
  // Numbered by the conversions stored so far: the first goes to www1, the next to www2.
  const std::string folder =
      shared.folder->path() + "/www" + std::to_string(shared.outputs.size() + 1);
  fs::create_directory(folder);
  std::string why;
  ProcessResult host = ConvertForRunner(shared.source, folder, kName, shared.password_file, all,
                                        *server_, output_, why);
  ASSERT_TRUE(host.Succeeded()) << host.Describe() << "\n" << why << "\n" << host.out << host.err;
  if (runner == Runner::kCrashPoints) {
    ASSERT_NO_THROW(UseCrashPointRunner(output_.runner_path));
  }
  // Reached only when the asserts above passed, so a failed conversion is never reused by a later
  // test.
  shared.outputs.emplace(joined, output_);
}

PhpWebServer& StreamedRunTest::StartWebServer(
    const std::vector<std::string>& ini, const std::map<std::string, std::string>& environment) {
  web_ = std::make_unique<PhpWebServer>(output_.folder, Joined(kStepsByCount, ini));
  for (const auto& [name, value] : environment) web_->SetEnvironment(name, value);
  web_->Start();
  return *web_;
}

// A server created here is not started yet: RequestWithCrashAt stops and starts it around its
// request.
RunnerSession StreamedRunTest::NewSession() {
  if (!web_) web_ = std::make_unique<PhpWebServer>(output_.folder, kStepsByCount);
  return RunnerSession(*web_, output_.url_path, output_.key);
}

std::vector<std::string> StreamedRunTest::Differences() const {
  return SourceDifferences(*source_dump_, TargetDump(*server_, *source_dump_), *server_);
}

std::string StreamedRunTest::ProgressRows() const {
  if (CountRows(kProgressTable) < 0) return "";
  return Rows(std::string("SELECT conversion, state, step FROM ") + kProgressTable +
              " ORDER BY conversion;");
}

// Returns -1 for a missing table and 0 for an empty one. Asking information_schema first avoids a
// failing SELECT on a table that the run has yet to create.
long long StreamedRunTest::CountRows(const std::string& table) const {
  const std::string exists = Rows(
      PreparedStatement("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
                        MariaDbServer::SqlLiteral(MariaDbServer::kDatabase) +
                        " AND TABLE_NAME = " + MariaDbServer::SqlLiteral(table)));
  if (exists != "1\n") return -1;
  return std::stoll(Rows(PreparedStatement("SELECT COUNT(*) FROM " + Backquoted(table))));
}

// A fingerprint of the progress record: two equal results mean that a request recorded nothing
// new. The MD5 shows a change of detail while the step stays the same. The step must stay first,
// as callers read it with std::stoi, and a missing or empty table gives "none".
std::string StreamedRunTest::ProgressState() const {
  if (CountRows(kProgressTable) < 0) return "none";
  const std::string state =
      Rows(std::string("SELECT step, IFNULL(started, '-'), state, detail LIKE '%\"verify\"%',"
                       " MD5(IFNULL(detail, '')) FROM ") +
           kProgressTable + ";");
  return state.empty() ? "none" : state;
}

// Reads the fields of ProgressState by position: 1 is started, 3 is the test for "verify" in
// detail. A started step is checked first, so it wins over the other two. The state column is not
// looked at, so a finished run gets no phase of its own.
std::string StreamedRunTest::RunPhase() const {
  const std::string state = ProgressState();
  if (state == "none") return "before the first record";
  const auto fields = SplitRows(state).front();
  if (fields[1] != "-") return "structure step begun, not recorded";
  if (fields[3] == "1") return "verification";
  return "load";
}

// Sends one request to a freshly started server and returns true only if SIGKILL ended that
// server. False stands for a whole page but also for a recorded failure, so callers check
// HasFailure() before they trust it. A crash_at of 0 asks for no kill.
bool StreamedRunTest::RequestWithCrashAt(RunnerSession& session, int crash_at, bool reload) {
  if (crash_at > 0 && runner_ != Runner::kCrashPoints) {
    ADD_FAILURE() << "crash point " << crash_at
                  << " asked of the shipped runner, which has none: convert with "
                     "Runner::kCrashPoints";
    return false;
  }
  // A process gets its environment when it starts, so a new crash point needs a restart.
  web_->Stop();
  web_->SetEnvironment("ZELMYSQLPHP_CRASH_AT", crash_at > 0 ? std::to_string(crash_at) : "");
  web_->Start();
  const RunnerPage* page = reload ? &session.Reload() : session.Next();
  if (page == nullptr) {
    ADD_FAILURE() << "the last page names no form to go on";
    return false;
  }
  const std::string& body = page->response.body;
  // Only the last 16 bytes are searched: "</html>" takes 7, which leaves room for up to 9 bytes
  // after it. A page of 5000 bytes is searched from offset 4984.
  if (body.find("</html>", body.size() > 16 ? body.size() - 16 : 0) != std::string::npos) {
    return false;
  }
  // Cut short: the server must have been ended by the runner (the socket closes as the process
  // ends, a moment before it can be reaped).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int signal = 0;
  while (!web_->Ended(&signal)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << page->request << ": the page was cut short (" << page->response.Describe()
                    << ") but the server runs on:\n"
                    << body.substr(body.size() > 2000 ? body.size() - 2000 : 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(signal, SIGKILL) << page->request << ": the server ended otherwise";
  return signal == SIGKILL;
}

// Repeats requests until a kill leaves between 1 and kBulkRows - 1 rows in the bulk table. A run
// that completes first, or 200 requests without such a kill, is a failure.
bool StreamedRunTest::LoadPartOfTheBulkTable(RunnerSession& session) {
  int crash_at = 8;
  bool reload = false;
  for (int request = 0; request < 200; ++request) {
    const std::string before = ProgressState();
    const bool crashed = RequestWithCrashAt(session, crash_at, reload);
    if (HasFailure()) return false;
    const long long rows = CountRows(kBulkTable);
    if (crashed && rows > 0 && rows < kBulkRows) return true;
    if (!crashed && SaysComplete(session.last().response.body)) break;
    // The same crash point would stop a request that recorded nothing at the same place again, so
    // it moves from 8 to 16, 32 and so on until the run gets further.
    if (crashed && ProgressState() == before) crash_at *= 2;
    reload = crashed;
  }
  ADD_FAILURE() << "no kill left the table " << kBulkTable << " partly loaded";
  return false;
}

// Besides the status, the page must have arrived without a transfer error, pass tidy and leave no
// PHP message in the server's log.
void StreamedRunTest::ExpectPage(const RunnerPage& page, int status) const {
  EXPECT_EQ(page.response.status, status)
      << page.request << ": " << page.response.Describe() << "\n"
      << page.response.body.substr(0, 4000);
  EXPECT_EQ(page.response.error, "") << page.request;
  const HtmlCheck check = CheckHtml(page.response.body);
  EXPECT_TRUE(check.Valid()) << page.request << ": tidy exit status " << check.exit_code << ":\n"
                             << check.messages;
  EXPECT_EQ(web_->PhpMessages(), std::vector<std::string>{}) << page.request;
}

// The word alone is not enough, as a page that still offers a form to go on belongs to an
// unfinished run.
bool SaysComplete(const std::string& html) {
  return VisibleText(html).find("Complete") != std::string::npos &&
         !RunnerSession::NextForm(html).has_value();
}

}  // namespace zel_e2e
