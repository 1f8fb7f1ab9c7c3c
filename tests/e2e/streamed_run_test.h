// Base fixture of the streamed-run tests: the streamed source (streamed_database.h) converted by
// the host into a runner and its data under a folder that a PHP web server serves, run in
// steps of a count of statements against the private server, and compared with the source
// afterwards. The steps end by their count, never by the clock, so that a run takes the same
// requests on any machine.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/canonical_dump.h"
#include "e2e/e2e_test.h"
#include "e2e/php_web_server.h"
#include "e2e/runner_output.h"
#include "e2e/runner_session.h"
#include "e2e/temp_folder.h"

namespace zel_e2e {

// The tests skip when tidy is missing (they check every page with it).
class StreamedRunTest : public E2eTest {
 protected:
  // Rows of the bulk table and their size: enough for several parts and several steps (about
  // 30 MB of SQL in INSERTs of 50 rows).
  static constexpr int kBulkRows = 20000;
  static constexpr int kRowBytes = 1200;
  // The statements that one request of the runner takes (--step-statements): the bulk table's
  // rows take several requests. The time budget (--step-seconds 300, the largest, under a
  // max_execution_time that allows it) never ends a request before.
  static constexpr int kStepStatements = 50;
  // The output's name: NAME.php and NAME.data/.
  static constexpr const char* kName = "shop";

  // Which runner a conversion leaves: the one the host writes, or for the kill tests its test
  // build, which has the crash points (crash_point_runner.h).
  enum class Runner { kShipped, kCrashPoints };

  void SetUp() override;
  void TearDown() override;

  // Converts the source for the runner with steps of kStepStatements statements, small parts and
  // small INSERTs, then `options`. The source is built once for the test binary, and each set of
  // options converted once for each runner: the tests share the output (each test starts with an
  // empty database, and a runner's progress lives there). Fails the test when the host fails.
  void Convert(const std::vector<std::string>& options = {}, Runner runner = Runner::kShipped);
  // Starts a web server on the output's folder under the shared-host settings (with a
  // max_execution_time that leaves the time budget at --step-seconds), with `ini` settings and
  // `environment` variables of its own.
  PhpWebServer& StartWebServer(const std::vector<std::string>& ini = {},
                               const std::map<std::string, std::string>& environment = {});
  // A session of a person opening the runner's URL with its key, on the web server of
  // StartWebServer (or, when none was started, on one under the shared-host settings that is
  // started when a request needs it, see RequestWithCrashAt).
  RunnerSession NewSession();

  // What differs between the source and the target now (empty when every value is equal).
  std::vector<std::string> Differences() const;
  // The progress table's rows as "conversion state step" lines; empty when it does not exist.
  std::string ProgressRows() const;
  // The number of rows of a table on the target, -1 when it does not exist.
  long long CountRows(const std::string& table) const;

  // The state of the run on the server: the progress row's step, begun structure step, state,
  // whether verification has begun, and a digest of its detail; "none" before the first record.
  std::string ProgressState() const;
  // Where the last record leaves the run, after an interruption: "structure step begun, not
  // recorded", "verification", "load" or "before the first record".
  std::string RunPhase() const;
  // Starts the web server anew with ZELMYSQLPHP_CRASH_AT=`crash_at` (none when 0) and sends the
  // session's last request again (`reload`) or the next one its last page names (the first
  // page when there is none yet). Returns whether the runner ended the server at a crash
  // point; fails the test when the server ended otherwise or the page was cut short while the
  // server ran on, and when a crash point is asked of the shipped runner.
  bool RequestWithCrashAt(RunnerSession& session, int crash_at, bool reload);

  // Runs the session (from its first page when it has none yet) with the server killed at a crash
  // point (the 8th of a request, doubled while a kill brings no progress) until the bulk table
  // holds some of its rows but not all. Returns whether it got there; the server is not running
  // then, and the session's last request is the one to reload.
  bool LoadPartOfTheBulkTable(RunnerSession& session);

  // Expects the page to be answered with `status`, be valid HTML (see HtmlCheck::Valid) and PHP
  // to have reported nothing meanwhile.
  void ExpectPage(const RunnerPage& page, int status) const;

  std::unique_ptr<TempFolder> work_;  // this test's own files
  RunnerOutput output_;
  Runner runner_ = Runner::kShipped;  // the runner of output_
  const DatabaseDump* source_dump_ = nullptr;
  std::unique_ptr<PhpWebServer> web_;
};

// Markup in a server's error text: a page that let it through would run the script and make
// the element. The trigger of kRefusingTrigger raises it for every row inserted into the bulk
// table; kDropRefusingTrigger removes it.
inline constexpr const char* kMarkupError =
    "<script>document.title='zel-injected'</script><b id=\"zel-injected\">x</b>";
inline constexpr const char* kRefusingTrigger =
    "CREATE TRIGGER zel_refuse BEFORE INSERT ON orders FOR EACH ROW SIGNAL SQLSTATE '45000'"
    " SET MESSAGE_TEXT = '<script>document.title=''zel-injected''</script>"
    "<b id=\"zel-injected\">x</b>';";
inline constexpr const char* kDropRefusingTrigger = "DROP TRIGGER zel_refuse;";

// Whether the page says that the run is complete: the word "Complete" in the text a person
// sees, and no form to go on.
bool SaysComplete(const std::string& html);

}  // namespace zel_e2e
