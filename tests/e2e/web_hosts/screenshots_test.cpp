// The screenshots of the README (docs/screenshots/): one load of a small shop on Apache with
// PHP-FPM, driven by the page in headless Chromium, photographed at four points: the first page
// with its checks passed and the Start button; the progress page half-way, held there by a lock
// on the table of orders that a client of the test takes; the page of a failure, once a trigger
// on the server refuses the next rows of orders; and, the trigger dropped and the address opened
// again, the Complete page with the view that the conversion left out.
//
// Disabled: it checks nothing of its own and writes into the folder that ZEL_SCREENSHOT_DIR names.
// scripts/make-screenshots runs it:
//   e2e_tests --gtest_also_run_disabled_tests --gtest_filter='WebHostScreenshots.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/host_command.h"
#include "e2e/runner_output.h"
#include "e2e/sql_client.h"
#include "e2e/sqlite_database.h"
#include "e2e/temp_folder.h"
#include "e2e/web_hosts/http_exchange.h"
#include "e2e/web_hosts/runner_page.h"
#include "e2e/web_hosts/web_driver.h"
#include "e2e/web_hosts/web_host.h"

namespace zel_e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kCustomers = 120;
constexpr int kOrders = 6000;
constexpr const char* kName = "shop";
// INSERTs of 20 rows, 5 a request: the orders take 60 requests, so the page shows its progress.
const std::vector<std::string> kConversionOptions = {"--batch-rows", "20", "--step-statements",
                                                     "5"};
// The orders loaded (at least) when the test's lock stops the load half-way.
constexpr int kOrdersAtTheLock = kOrders * 2 / 5;
// The pictures' width, the zoom of the pages (90 %, so that the Complete page's report fits in
// few bytes), and the most height they take (a longer page is cut there): the pages of the
// progress and of the failure down to the first lines of their log.
constexpr int kWidth = 1100;
constexpr double kZoom = 0.9;
constexpr int kMostHeight = 1300;
constexpr int kProgressHeight = 700;
constexpr int kFailureHeight = 760;
// The looks at the page (every 50 ms) before a state counts as never reached.
constexpr int kMostLooks = 2400;

// A shop: its customers, their orders, a view that MySQL takes and one that it cannot
// (group_concat), which the conversion leaves out with a warning.
void BuildSource(const std::string& path) {
  SqliteDatabase db(path);
  db.Exec(
      "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT);"
      "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER NOT NULL"
      " REFERENCES customers(id), amount REAL, placed TEXT, note TEXT);"
      "CREATE VIEW large_orders AS SELECT id, customer, amount FROM orders WHERE amount > 900;"
      "CREATE VIEW customers_by_city AS SELECT city, group_concat(name) AS names FROM customers"
      " GROUP BY city;");
  const char* cities[] = {"Lisbon", "Porto", "Braga", "Coimbra", "Faro", "Aveiro", "Évora"};
  std::vector<std::vector<SqliteValue>> customers;
  for (int i = 1; i <= kCustomers; ++i) {
    customers.push_back({Integer(i), Text("Customer " + std::to_string(i)),
                         i % 11 == 0 ? Null() : Text(cities[i % 7])});
  }
  db.Insert("INSERT INTO customers VALUES (?, ?, ?)", customers);
  std::vector<std::vector<SqliteValue>> orders;
  for (int i = 1; i <= kOrders; ++i) {
    orders.push_back({Integer(i), Integer(1 + i % kCustomers), Real((i * 37 % 1000) + 0.25),
                      Text("2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10)),
                      i % 5 == 0 ? Null() : Text("Delivered to the door")});
  }
  db.Insert("INSERT INTO orders VALUES (?, ?, ?, ?, ?)", orders);
}

const WebHostCase& ApacheFpm() {
  for (const WebHostCase& host : WebHostMatrix()) {
    if (host.kind == WebHostKind::kApacheFpm) return host;
  }
  throw std::runtime_error("the matrix of web hosts has no Apache with PHP-FPM");
}

// Sizes the browser's window through ChromeDriver itself (WebDriver keeps its window at
// 1000 x 800): the port that ChromeDriver names in its log, its one session.
class WindowSizer {
 public:
  explicit WindowSizer(WebDriver& browser) : browser_(browser) {
    std::smatch match;
    const std::string log = browser.Log();
    static const std::regex started("started successfully on port ([0-9]+)");
    if (!std::regex_search(log, match, started)) {
      throw std::runtime_error("ChromeDriver's log names no port:\n" + log);
    }
    port_ = std::stoi(match[1]);
    const nlohmann::json sessions =
        nlohmann::json::parse(HttpExchange(port_, "GET", "/sessions").body, nullptr, false);
    if (!sessions.is_object() || !sessions["value"].is_array() || sessions["value"].size() != 1) {
      throw std::runtime_error("ChromeDriver has not one session: " + sessions.dump());
    }
    session_ = sessions["value"][0].value("id", "");
  }

  // Shows the page at kZoom, makes its viewport kWidth wide and as high as the page down to the
  // element that `last` (a CSS selector) finds, or down to its end where `last` is empty or finds
  // none; at most `most` high. The rest of a longer page is cut off, without a scroll bar.
  void FitPage(int most, const std::string& last) {
    Resize(kWidth, 400);
    const nlohmann::json sizes = browser_.Execute(
        "window.scrollTo(0, 0); var root = document.documentElement;"
        "root.style.overflow = 'hidden'; root.style.zoom = String(arguments[1]);"
        "var last = arguments[0] ? document.querySelector(arguments[0]) : null;"
        "return [window.outerHeight - window.innerHeight, last ?"
        " Math.ceil(last.getBoundingClientRect().bottom + window.scrollY) :"
        " root.scrollHeight];",
        nlohmann::json::array({last, kZoom}));
    const int frame = sizes[0].get<int>();
    const int page = std::min(sizes[1].get<int>() + 16, most);
    Resize(kWidth, page + frame);
  }

 private:
  void Resize(int width, int height) {
    const nlohmann::json rect = {{"width", width}, {"height", height}};
    const HttpExchangeResult answer =
        HttpExchange(port_, "POST", "/session/" + session_ + "/window/rect",
                     {{"Content-Type", "application/json"}}, rect.dump());
    if (answer.status != 200) {
      throw std::runtime_error("ChromeDriver did not size the window: " + answer.body);
    }
  }

  WebDriver& browser_;
  int port_ = 0;
  std::string session_;
};

class WebHostScreenshots : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure()) return;
    const char* dir = std::getenv("ZEL_SCREENSHOT_DIR");
    ASSERT_TRUE(dir != nullptr && *dir != '\0')
        << "ZEL_SCREENSHOT_DIR names no folder for the pictures";
    out_ = dir;
    fs::create_directories(out_);
  }

  void TearDown() override {
    if (host_ && HasFailure()) std::cout << "logs of the web host:\n" << host_->Logs();
  }

  // The state of the page now (PageStateScript); an empty object while the page moves on.
  nlohmann::json Look() {
    try {
      return browser_->Execute(PageStateScript());
    } catch (const std::runtime_error&) {
      return nlohmann::json::object();
    }
  }

  // Looks at the page until it is in `state`, pressing its button (once a document) where it is
  // in `press` (states joined by "|", as PageStateScript names them); false when it never gets
  // there.
  bool WaitFor(const std::string& state, const std::string& press, std::string& why) {
    std::string last;
    std::string pressed_document;
    for (int look = 0; look < kMostLooks; ++look) {
      const nlohmann::json page = Look();
      const std::string now = page.value("state", "");
      last = now + ":\n" + page.value("text", "");
      if (now == state) return true;
      if (!now.empty() && ("|" + press + "|").find("|" + now + "|") != std::string::npos &&
          page.value("document", "") != pressed_document) {
        pressed_document = page.value("document", "");
        try {
          browser_->Click(GoOnButton() + ", #zel-retry button");
        } catch (const std::runtime_error&) {
          // the page moved on meanwhile
        }
        continue;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    why = "the page never got to " + state + "; it is " + last;
    return false;
  }

  // Fits the window to the page (WindowSizer::FitPage) and writes it as `name`.png.
  void Take(const std::string& name, int most, const std::string& last = "") {
    WindowSizer(*browser_).FitPage(most, last);
    std::this_thread::sleep_for(milliseconds(300));  // the page laid out at its new size
    const std::string path = out_ + "/" + name + ".png";
    browser_->Screenshot(path);
    std::cout << path << ": " << fs::file_size(path) << " bytes" << std::endl;
  }

  // The rows of orders on the server.
  long long Orders(SqlClient& client) {
    const std::string rows = client.Run(
        "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND"
        " TABLE_NAME = 'orders';");
    if (rows != "1\n") return 0;
    return std::stoll(client.Run("SELECT COUNT(*) FROM orders;"));
  }

  std::string out_;
  std::unique_ptr<WebHost> host_;
  std::unique_ptr<WebDriver> browser_;
};

TEST_F(WebHostScreenshots, DISABLED_MakesTheReadmeScreenshots) {
  TempFolder folder("zel-e2e-screenshots-");
  const std::string source = folder.path() + "/shop.db";
  const std::string password_file = folder.path() + "/password";
  WritePasswordFile(password_file);
  ASSERT_NO_THROW(BuildSource(source));
  const std::string site = folder.path() + "/site";
  fs::create_directory(site);
  RunnerOutput output;
  std::string why;
  const ProcessResult converted = ConvertForRunner(source, site, kName, password_file,
                                                   kConversionOptions, *server_, output, why);
  ASSERT_TRUE(converted.Succeeded()) << converted.Describe() << "\n"
                                     << why << converted.out << converted.err;
  std::cout << output.host_output << std::endl;

  ASSERT_NO_THROW({
    host_ = std::make_unique<WebHost>(ApacheFpm());
    host_->Start();
  });
  const std::string url_path = host_->Upload(site, "shop") + output.url_path;
  browser_ = std::make_unique<WebDriver>();
  ASSERT_TRUE(browser_->available()) << "chromium or chromedriver is not installed";
  ASSERT_NO_THROW(browser_->Start()) << browser_->Log();
  const std::string address = RunnerAddress(host_->port(), url_path, output.key);

  // 1. The first page: the checks passed, the Start button.
  ASSERT_NO_THROW(browser_->Navigate(address));
  ASSERT_TRUE(WaitFor("waiting", "", why)) << why;
  ASSERT_NO_THROW(Take("start", kMostHeight, GoOnButton()));

  // 2. Half-way: the orders partly loaded, the next step waiting for the lock of the test's
  // client.
  SqlClient lock(*server_);
  ASSERT_TRUE(browser_->Click(GoOnButton()));
  long long orders = 0;
  for (int look = 0; look < 100000 && orders < kOrdersAtTheLock; ++look) {
    orders = Orders(lock);
  }
  ASSERT_GE(orders, kOrdersAtTheLock);
  lock.Run("LOCK TABLES orders WRITE;");
  orders = Orders(lock);
  ASSERT_LT(orders, kOrders) << "the load ended before the lock";
  const std::string waiting_sql =
      std::string("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = ") +
      MariaDbServer::SqlLiteral(MariaDbServer::kUser) + " AND STATE LIKE 'Waiting for table%';";
  std::string waiting;
  for (int look = 0; look < 3000 && waiting.empty(); ++look) {
    waiting = Rows(waiting_sql);
    if (waiting.empty()) std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_FALSE(waiting.empty()) << "the load never waited for the table of orders";
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_NO_THROW(Take("progress", kProgressHeight));

  // 3. A trigger on the server refuses the next rows of orders: the page of the failure.
  lock.Run(
      "CREATE TRIGGER audit_freeze BEFORE INSERT ON orders FOR EACH ROW SIGNAL SQLSTATE '45000'"
      " SET MESSAGE_TEXT = 'New orders are frozen until the audit ends';");
  lock.Run("UNLOCK TABLES;");
  ASSERT_TRUE(WaitFor("failed", "", why)) << why;
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_NO_THROW(Take("failed", kFailureHeight));

  // 4. The trigger dropped, the address opened again: the load goes on to Complete, shown down
  // to its last step, the form that removes the runner and its data.
  lock.Run("DROP TRIGGER audit_freeze;");
  // Through a blank page: the address differs from the page's own by its "#key" only.
  ASSERT_NO_THROW(browser_->Navigate("about:blank"));
  ASSERT_NO_THROW(browser_->Navigate(address));
  ASSERT_TRUE(WaitFor("complete", "waiting|failed", why)) << why;
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_NO_THROW(Take("complete", kMostHeight, "#zel-remove"));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM orders;"), std::to_string(kOrders) + "\n");
}

}  // namespace
}  // namespace zel_e2e
