// The runner on the web servers and PHP settings of cheap shared hosts (web_host.h): uploaded
// with modes 644 and 755, loaded to the end by a real browser that accepts gzip, in steps of a
// count of statements; its pages whole, with their status codes and headers, under every
// compression on the way; a wrong key refused with nothing changed; a PHP worker (PHP-FPM's,
// Apache's) killed in the middle of a step, and the load resumed by a reload. Each host is started
// once for the tests of a run and shared by them; each test uploads a site of its own.
#include "e2e/web_hosts/web_host.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/e2e_test.h"
#include "e2e/host_command.h"
#include "e2e/html_validator.h"
#include "e2e/mariadb_dump.h"
#include "e2e/runner_output.h"
#include "e2e/source_comparison.h"
#include "e2e/sql_client.h"
#include "e2e/sqlite_database.h"
#include "e2e/temp_folder.h"
#include "e2e/web_hosts/http_exchange.h"
#include "e2e/web_hosts/runner_page.h"
#include "e2e/web_hosts/web_driver.h"

namespace zel_e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The source: a table of customers and one of their orders, which takes most of the steps.
constexpr int kCustomers = 100;
constexpr int kOrders = 600;
constexpr const char* kOrdersTable = "orders";
// INSERTs of 10 rows, and at most 5 statements a request: the load takes at least 14 requests.
const std::vector<std::string> kConversionOptions = {"--batch-rows", "10", "--step-statements",
                                                     "5"};
constexpr int kStepStatements = 5;
constexpr const char* kName = "shop";
// The pages a browser run may take, and the looks at the page while it works (every 50 ms).
constexpr int kMostPresses = 5;
constexpr int kMostLooks = 6000;
// A page that shows nothing or a failure this many looks in a row has stopped.
constexpr int kStoppedLooks = 40;

void BuildSource(const std::string& path) {
  SqliteDatabase db(path);
  db.Exec(
      "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT);"
      "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER NOT NULL"
      " REFERENCES customers(id), amount REAL, placed TEXT, note TEXT);"
      "CREATE VIEW large_orders AS SELECT id, customer, amount FROM orders WHERE amount > 900;");
  std::vector<std::vector<SqliteValue>> customers;
  for (int i = 1; i <= kCustomers; ++i) {
    customers.push_back({Integer(i), Text("Customer " + std::to_string(i) + " \"Ünïcode\" & <b>"),
                         i % 7 == 0 ? Null() : Text("City " + std::to_string(i % 13))});
  }
  db.Insert("INSERT INTO customers VALUES (?, ?, ?)", customers);
  std::vector<std::vector<SqliteValue>> orders;
  for (int i = 1; i <= kOrders; ++i) {
    orders.push_back({Integer(i), Integer(1 + i % kCustomers), Real(i * 1.625),
                      Text("2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10)),
                      Text(std::string(40 + i % 50, static_cast<char>('a' + i % 26)))});
  }
  db.Insert("INSERT INTO orders VALUES (?, ?, ?, ?, ?)", orders);
}

// What the tests of one run share: the hosts started so far, the browser, the source.
struct Shared {
  std::map<std::string, std::unique_ptr<WebHost>> hosts;
  std::map<std::string, std::string> failures;  // why a host did not start
  std::unique_ptr<WebDriver> browser;
  std::string browser_failure;
  std::unique_ptr<TempFolder> folder;
  std::string source;
  std::string password_file;
  DatabaseDump source_dump;
  int sites = 0;
};

Shared& SharedState() {
  static Shared shared;
  return shared;
}

// The file names and sizes under `folder`, one per line, to see that nothing was changed.
std::string FilesUnder(const std::string& folder) {
  std::string listing;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    listing += fs::relative(entry.path(), folder).string();
    if (entry.is_regular_file()) {
      listing += " " + std::to_string(entry.file_size()) + " " +
                 std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    listing += "\n";
  }
  return listing;
}

class WebHostTest : public E2eTest, public ::testing::WithParamInterface<WebHostCase> {
 protected:
  static void TearDownTestSuite() {
    Shared& shared = SharedState();
    shared.browser.reset();
    shared.hosts.clear();
    shared.folder.reset();
  }

  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure()) return;
    Shared& shared = SharedState();
    const WebHostCase& host = GetParam();
    if (!shared.hosts.count(host.name) && !shared.failures.count(host.name)) {
      try {
        auto started = std::make_unique<WebHost>(host);
        started->Start();
        // A page of nothing, where the browser forgets what it noted (see OpenInBrowser).
        std::ofstream(started->document_root() + "/blank.html")
            << "<!DOCTYPE html><html lang=\"en\"><head><title>blank</title></head></html>\n";
        fs::permissions(started->document_root() + "/blank.html",
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
        std::cout << "web host " << host.name << " (" << host.description << ") on port "
                  << started->port() << ": its start cost " << started->start_cpu().count()
                  << " ms of CPU" << std::endl;
        shared.hosts[host.name] = std::move(started);
      } catch (const std::exception& error) {
        shared.failures[host.name] = error.what();
      }
    }
    if (shared.failures.count(host.name)) {
      GTEST_FAIL() << "the web host " << host.name
                   << " did not start: " << shared.failures[host.name];
    }
    host_ = shared.hosts[host.name].get();
    messages_before_ = host_->PhpMessages().size();
    if (!shared.folder) {
      shared.folder = std::make_unique<TempFolder>("zel-e2e-webhost-sites-");
      shared.source = shared.folder->path() + "/source.db";
      shared.password_file = shared.folder->path() + "/password";
      WritePasswordFile(shared.password_file);
      ASSERT_NO_THROW(BuildSource(shared.source));
      shared.source_dump = SourceDump(shared.source);
    }
  }

  void TearDown() override {
    if (host_ != nullptr && HasFailure()) {
      std::cout << "logs of the web host " << GetParam().name << ":\n" << host_->Logs();
    }
  }

  // Converts the source for the runner into a folder of its own and uploads it as a new site.
  void ConvertAndUpload() {
    Shared& shared = SharedState();
    const std::string site = "site" + std::to_string(++shared.sites);
    const std::string folder = shared.folder->path() + "/" + site;
    fs::create_directory(folder);
    std::string why;
    const ProcessResult host = ConvertForRunner(shared.source, folder, kName, shared.password_file,
                                                kConversionOptions, *server_, output_, why);
    ASSERT_TRUE(host.Succeeded()) << host.Describe() << "\n" << why << host.out << host.err;
    // Enough steps for a load of at least 10 requests.
    ASSERT_GE(DataStatements(output_) / kStepStatements, 10);
    url_path_ = host_->Upload(folder, site) + output_.url_path;
  }

  // Sends a request of the runner's, asking for gzip or not.
  HttpExchangeResult Send(const RunnerRequest& request, bool gzip) const {
    HeaderFields headers = {{"User-Agent", "zel-e2e"}, {"Accept", "text/html"}};
    if (gzip) headers.emplace_back("Accept-Encoding", "gzip, deflate");
    std::string body;
    if (request.method == "POST") {
      headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
      body = FormEncoded(request.fields);
    }
    return HttpExchange(host_->port(), request.method, request.target, headers, body);
  }

  bool NginxInFront() const {
    return GetParam().kind == WebHostKind::kNginxFpm ||
           GetParam().kind == WebHostKind::kNginxFpmForcedCompression;
  }

  // The browser of the run, started at the first need; null (the test is skipped) when
  // chromium or chromedriver is missing.
  WebDriver* Browser() {
    Shared& shared = SharedState();
    if (!shared.browser) {
      shared.browser = std::make_unique<WebDriver>();
      if (shared.browser->available()) {
        try {
          shared.browser->Start();
          shared.browser->AddScriptToEveryDocument(ProgressRecorderScript());
        } catch (const std::exception& error) {
          shared.browser_failure = error.what();
        }
      }
    }
    if (!shared.browser->available()) return nullptr;
    if (!shared.browser_failure.empty()) {
      ADD_FAILURE() << "the browser did not start: " << shared.browser_failure << "\n"
                    << shared.browser->Log();
      return nullptr;
    }
    return shared.browser.get();
  }

  // Opens the runner's address in the browser, with nothing noted of earlier pages.
  void OpenInBrowser(WebDriver& browser) {
    browser.Navigate("http://127.0.0.1:" + std::to_string(host_->port()) + "/blank.html");
    browser.Execute("sessionStorage.clear(); return true;");
    browser.Navigate(RunnerAddress(host_->port(), url_path_, output_.key));
  }

  // Looks at the page until it says "complete", pressing its button where it waits for one (once
  // a document); false with the reason in `why` when the page stops elsewhere.
  bool BrowseToComplete(WebDriver& browser, std::string& why) {
    std::set<std::string> pressed;
    std::string last_state, last_text, last_error;
    int same = 0;
    int failed_looks = 0;
    for (int look = 0; look < kMostLooks; ++look) {
      nlohmann::json page;
      try {
        page = browser.Execute(PageStateScript());
      } catch (const std::runtime_error& error) {
        // A page that navigates away while the script runs; the next look sees the next page.
        last_error = error.what();
        if (++failed_looks >= kStoppedLooks) {
          why = "the browser does not answer: " + last_error;
          return false;
        }
        std::this_thread::sleep_for(milliseconds(50));
        continue;
      }
      failed_looks = 0;
      const std::string state = page.value("state", "");
      const std::string text = page.value("text", "");
      same = state == last_state && text == last_text ? same + 1 : 0;
      last_state = state;
      last_text = text;
      if (state == "complete") return true;
      if (state == "waiting" && !pressed.count(page.value("document", ""))) {
        if (pressed.size() == kMostPresses) {
          why = "the page waited for a press more than " + std::to_string(kMostPresses) +
                " times:\n" + text;
          return false;
        }
        pressed.insert(page.value("document", ""));
        try {
          browser.Click(GoOnButton());
        } catch (const std::runtime_error& error) {
          last_error = error.what();  // the page moved on meanwhile
        }
        continue;
      }
      if ((state == "blank" || state == "failed" || state == "key") && same >= kStoppedLooks) {
        why = "the page stopped, " + state + ":\n" + text + "\nits markup:\n" +
              browser.PageSource().substr(0, 3000);
        return false;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    why = "no end after " + std::to_string(kMostLooks) + " looks; the page is " + last_state +
          ":\n" + last_text + "\nlast WebDriver error: " + last_error;
    return false;
  }

  // The progress values that the browser saw, in order.
  std::vector<std::string> SeenProgress(WebDriver& browser) {
    const nlohmann::json seen =
        nlohmann::json::parse(browser.Execute(SeenProgressScript()).get<std::string>());
    return seen.get<std::vector<std::string>>();
  }

  // The requests to the runner, as the server logged them.
  std::vector<ServedRequest> RunnerRequests() const {
    std::vector<ServedRequest> requests;
    for (const ServedRequest& request : host_->Requests()) {
      if (request.path == url_path_) requests.push_back(request);
    }
    return requests;
  }

  // The PHP messages since the test began.
  std::vector<std::string> NewPhpMessages() const {
    std::vector<std::string> messages = host_->PhpMessages();
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                            messages.size(), messages_before_)));
    return messages;
  }

  std::vector<std::string> Differences() const {
    const DatabaseDump& source = SharedState().source_dump;
    return SourceDifferences(source, TargetDump(*server_, source), *server_);
  }

  // The rows of a table of the target, -1 when it does not exist.
  long long CountRows(const std::string& table) const {
    const std::string exists = Rows(
        "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND"
        " TABLE_NAME = " +
        MariaDbServer::SqlLiteral(table) + ";");
    return exists == "1\n" ? std::stoll(Rows("SELECT COUNT(*) FROM `" + table + "`;")) : -1;
  }

  // Everything of the load on the server: each table with its rows, the progress table whole.
  std::string ServerState() const {
    std::string state = Rows(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
        " ORDER BY TABLE_NAME;");
    std::istringstream tables(state);
    for (std::string table; std::getline(tables, table);) {
      state += table + ": " + Rows("SELECT COUNT(*) FROM `" + table + "`;");
      if (table == kProgressTable) state += Rows(std::string("SELECT * FROM ") + kProgressTable);
    }
    return state;
  }

  WebHost* host_ = nullptr;
  size_t messages_before_ = 0;
  RunnerOutput output_;
  std::string url_path_;
};

TEST_P(WebHostTest, LoadsToCompleteInTheBrowser) {
  ASSERT_NO_FATAL_FAILURE(ConvertAndUpload());
  WebDriver* browser = Browser();
  if (browser == nullptr) {
    if (HasFailure()) return;
    GTEST_SKIP() << "chromium or chromedriver is not installed (group browser)";
  }
  ASSERT_NO_THROW(OpenInBrowser(*browser));
  std::string why;
  ASSERT_TRUE(BrowseToComplete(*browser, why)) << why;

  const std::vector<ServedRequest> requests = RunnerRequests();
  EXPECT_GE(requests.size(), 10u) << "the load took fewer requests than its steps need";
  for (const ServedRequest& request : requests) {
    EXPECT_EQ(request.status, 200) << request.method << " " << request.path;
  }
  const std::vector<std::string> seen = SeenProgress(*browser);
  std::string values;
  for (const std::string& value : seen) values += value + "\n";
  std::cout << GetParam().name << ": the load took " << requests.size()
            << " requests of the runner; the page showed " << seen.size() << " progress values"
            << std::endl;
  EXPECT_GE(seen.size(), 3u) << "the progress values that the page showed:\n" << values;
  EXPECT_EQ(Differences(), std::vector<std::string>{});
  EXPECT_EQ(NewPhpMessages(), std::vector<std::string>{});
}

// A request of the runner's and what must answer it.
struct PageCase {
  const char* what;
  bool right_key;
  bool step;  // a POST that takes a step, else the first page (GET)
  int status;
};

TEST_P(WebHostTest, AnswersWholePagesWithTheirStatusAndHeaders) {
  ASSERT_NO_FATAL_FAILURE(ConvertAndUpload());
  const PageCase cases[] = {
      {"the first page", true, false, 200},
      {"a step of the load", true, true, 200},
      {"the first page with a wrong key", false, false, 403},
      {"a step with a wrong key", false, true, 403},
  };
  const std::string wrong_key(output_.key.size(), '0');
  for (const PageCase& page : cases) {
    for (const bool gzip : {true, false}) {
      const std::string key = page.right_key ? output_.key : wrong_key;
      const RunnerRequest request =
          page.step ? StepRequest(url_path_, key) : FirstPageRequest(url_path_, key);
      SCOPED_TRACE(std::string(page.what) + (gzip ? ", gzip accepted" : ", no gzip"));
      const HttpExchangeResult response = Send(request, gzip);
      EXPECT_EQ(response.error, "");
      EXPECT_EQ(response.status, page.status) << response.Describe();
      const std::string encoding = response.Header("Content-Encoding");
      EXPECT_TRUE(encoding.empty() || (gzip && encoding == "gzip")) << response.Describe();
      std::string html, why;
      EXPECT_TRUE(DecodedBody(response, html, why)) << why;
      EXPECT_TRUE(IsWholePage(html))
          << response.Describe() << ", decoded " << html.size() << " bytes:\n"
          << html.substr(0, 2000);
      EXPECT_EQ(response.Header("Content-Type"), "text/html; charset=UTF-8");
      EXPECT_NE(response.Header("Cache-Control").find("no-store"), std::string::npos)
          << response.Describe();
      // nginx takes X-Accel-Buffering for itself and passes it on to no one.
      if (!NginxInFront()) {
        EXPECT_EQ(response.Header("X-Accel-Buffering"), "no") << response.Describe();
      }
      EXPECT_EQ(response.Header("X-Content-Type-Options"), "nosniff") << response.Describe();
      const std::string framing =
          response.Header("X-Frame-Options") + " " + response.Header("Content-Security-Policy");
      EXPECT_TRUE(framing.find("DENY") != std::string::npos ||
                  framing.find("frame-ancestors 'none'") != std::string::npos)
          << "no anti-framing header: " << framing;
      if (!IsWholePage(html)) continue;
      const HtmlCheck check = CheckHtml(html);
      if (check.ran) {
        EXPECT_TRUE(check.Valid()) << check.messages;
      }
    }
  }
  EXPECT_EQ(NewPhpMessages(), std::vector<std::string>{});
}

TEST_P(WebHostTest, RefusesAWrongKeyAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(ConvertAndUpload());
  std::string wrong = output_.key;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  // A request with a wrong key is refused (403); one without a key is refused or gets the page
  // that asks for the key (200). Either page names nothing of the load, and changes nothing.
  struct Refused {
    const char* what;
    RunnerRequest request;
    bool wrong_key;
  };
  const Refused refused[] = {
      {"first page, a wrong key", FirstPageRequest(url_path_, wrong), true},
      {"first page, no key", RunnerRequest{"GET", url_path_, {}}, false},
      {"a step, a wrong key", StepRequest(url_path_, wrong), true},
      {"a step, no key", RunnerRequest{"POST", url_path_, {{"action", "run"}}}, false},
      {"a re-run, a wrong key",
       RunnerRequest{
           "POST", url_path_, {{"key", wrong}, {"action", "rerun"}, {"confirm_rerun", "1"}}},
       true},
      {"a step, the key as an array",
       RunnerRequest{"POST", url_path_, {{"key[]", output_.key}, {"action", "run"}}}, true},
  };
  const std::regex names_the_load(std::string("\\b(zelmysqlphp|ZelCoreMySQLPHP|") +
                                      MariaDbServer::kDatabase + "|customers|" + kOrdersTable +
                                      ")\\b",
                                  std::regex::icase);
  const std::string site = host_->document_root() + url_path_.substr(0, url_path_.rfind('/'));
  auto expect_refused = [&](const std::string& when) {
    const std::string before = ServerState();
    const std::string files = FilesUnder(site);
    for (const Refused& each : refused) {
      SCOPED_TRACE(when + ": " + each.what);
      const HttpExchangeResult response = Send(each.request, true);
      if (each.wrong_key) {
        EXPECT_EQ(response.status, 403) << response.Describe();
      } else {
        EXPECT_TRUE(response.status == 403 || response.status == 200) << response.Describe();
      }
      std::string html, why;
      EXPECT_TRUE(DecodedBody(response, html, why)) << why;
      EXPECT_TRUE(IsWholePage(html)) << html.substr(0, 2000);
      EXPECT_FALSE(std::regex_search(html, names_the_load)) << html.substr(0, 4000);
    }
    EXPECT_EQ(ServerState(), before) << when;
    EXPECT_EQ(FilesUnder(site), files) << when;
  };
  expect_refused("before the load");
  EXPECT_EQ(ServerState(), "") << "a refused request made something on the server";
  // Half-way: three steps with the key.
  for (int step = 0; step < 3; ++step) {
    const HttpExchangeResult response = Send(StepRequest(url_path_, output_.key), false);
    ASSERT_EQ(response.status, 200) << response.Describe() << "\n" << response.body;
  }
  ASSERT_FALSE(PageSaysComplete(Send(FirstPageRequest(url_path_, output_.key), false).body));
  expect_refused("half-way");
  EXPECT_EQ(NewPhpMessages(), std::vector<std::string>{});
}

TEST_P(WebHostTest, ResumesAfterItsPhpWorkerIsKilledInAStep) {
  // php -S is one process: its kills and restarts are StreamedRunResume's.
  if (!host_->has_php_workers()) GTEST_SKIP() << GetParam().name << " has no PHP worker to kill";
  ASSERT_NO_FATAL_FAILURE(ConvertAndUpload());
  // Steps until the table of orders is partly loaded. Without gzip: this test is about the
  // resumption, AnswersWholePagesWithTheirStatusAndHeaders about the pages under compression.
  long long rows = 0;
  for (int step = 0; step < 40 && rows == 0; ++step) {
    const HttpExchangeResult response = Send(StepRequest(url_path_, output_.key), false);
    ASSERT_EQ(response.status, 200) << response.Describe() << "\n" << response.body;
    ASSERT_FALSE(PageSaysComplete(response.body)) << "complete before the orders were half-way";
    rows = std::max(CountRows(kOrdersTable), 0LL);
  }
  ASSERT_GT(rows, 0);
  ASSERT_LT(rows, kOrders);

  // The next step waits for the table, which a client of the test holds; its worker is killed
  // while it waits, as a host ends a request that runs too long.
  SqlClient lock(*server_);
  lock.Run(std::string("LOCK TABLES `") + kOrdersTable + "` WRITE;");
  std::future<HttpExchangeResult> step = std::async(
      std::launch::async, [this] { return Send(StepRequest(url_path_, output_.key), false); });
  const std::string waiting_sql =
      std::string("SELECT ID, HOST, INFO FROM information_schema.PROCESSLIST WHERE USER = ") +
      MariaDbServer::SqlLiteral(MariaDbServer::kUser) + " AND STATE LIKE 'Waiting for table%';";
  std::string waiting;
  for (int look = 0; look < 3000 && waiting.empty(); ++look) {
    waiting = Rows(waiting_sql);
    if (waiting.empty()) std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_FALSE(waiting.empty()) << "the step never waited for the table";
  // In the middle of the step: a batch of rows begun, not committed.
  EXPECT_NE(waiting.find("\tINSERT INTO `orders`"), std::string::npos) << waiting;
  std::smatch match;
  ASSERT_TRUE(
      std::regex_search(waiting, match, std::regex("^([0-9]+)\t127\\.0\\.0\\.1:([0-9]+)\t")))
      << waiting;
  const std::string connection = match[1];
  const pid_t worker = host_->PhpWorkerHolding(std::stoi(match[2]));
  ASSERT_GT(worker, 0) << "no PHP worker holds the connection of " << waiting;
  ASSERT_EQ(::kill(worker, SIGKILL), 0);
  const HttpExchangeResult killed = step.get();
  EXPECT_FALSE(killed.status == 200 && IsWholePage(killed.body))
      << "the killed step answered as if it had ended: " << killed.Describe();
  lock.Run("UNLOCK TABLES;");
  // The server ends the killed worker's connection (and lets go of its lock) once its statement
  // ends.
  const std::string gone_sql =
      "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + connection + ";";
  for (int look = 0; look < 3000 && Rows(gone_sql) != "0\n"; ++look) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_EQ(Rows(gone_sql), "0\n") << "the killed worker's connection stays on the server";

  // A person reloads the page: the load goes on to the end.
  WebDriver* browser = Browser();
  if (browser == nullptr) {
    if (HasFailure()) return;
    GTEST_SKIP() << "chromium or chromedriver is not installed (group browser)";
  }
  ASSERT_NO_THROW(OpenInBrowser(*browser));
  std::string why;
  ASSERT_TRUE(BrowseToComplete(*browser, why)) << why;
  EXPECT_EQ(CountRows(kOrdersTable), kOrders);
  EXPECT_EQ(Differences(), std::vector<std::string>{});
  EXPECT_EQ(NewPhpMessages(), std::vector<std::string>{});
}

TEST_P(WebHostTest, ServesNoRowOfTheDataFolder) {
  ASSERT_NO_FATAL_FAILURE(ConvertAndUpload());
  const std::string data = url_path_.substr(0, url_path_.rfind('/')) + "/" +
                           fs::path(output_.data_folder).filename().string();
  std::vector<std::string> targets = {data + "/", data + "/.htaccess"};
  for (const std::string& part : output_.parts) {
    targets.push_back(data + "/" + fs::path(part).filename().string());
  }
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const HttpExchangeResult response = Send(RunnerRequest{"GET", target, {}}, true);
    std::string body, why;
    ASSERT_TRUE(DecodedBody(response, body, why)) << why;
    EXPECT_EQ(body.find("INSERT INTO"), std::string::npos) << response.Describe();
    EXPECT_EQ(body.find("Customer 1"), std::string::npos) << response.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(WebHost, WebHostTest, ::testing::ValuesIn(WebHostMatrix()),
                         [](const ::testing::TestParamInfo<WebHostCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zel_e2e
