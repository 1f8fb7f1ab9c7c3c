/*
 * Drives a browser by sending WebDriver commands as JSON over HTTP to a ChromeDriver child
 * process. Start must come first: it launches ChromeDriver, learns its port from the log and opens
 * the session whose id is part of the later paths. The page operations go through Command, which
 * turns a missing, malformed or failed answer into an exception and otherwise returns the answer's
 * "value". The log and the browser's profile share one temporary folder, which has to outlive both
 * programs.
 */
#include "e2e/web_hosts/web_driver.h"

#include <fstream>
#include <regex>
#include <stdexcept>

#include "e2e/process_runner.h"
#include "e2e/web_hosts/http_exchange.h"

namespace zel_e2e {

namespace {

// Collects six bits per digit and gives out a byte whenever eight are there. For "TWFu", T (19)
// and W (22) make 1238 with 12 bits; shifted right by 4 that is 77, "M", and the 4 bits left over
// begin the next byte, so the result is "Man". Older bits that shift out of `value` have already
// been written.
std::string Base64Decoded(const std::string& text) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    const size_t digit = kDigits.find(c);
    if (digit == std::string::npos) continue;  // "=" and line breaks
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

// The first browser name found wins; whatever is not found stays empty, which available() reports.
WebDriver::WebDriver() {
  driver_ = FindExecutable("chromedriver");
  for (const char* name : {"chromium", "chromium-browser"}) {
    chromium_ = FindExecutable(name);
    if (!chromium_.empty()) break;
  }
}

// The order matters: the session is deleted while ChromeDriver still runs, which closes the
// browser, then ChromeDriver stops, and the folder they use goes last. The request bypasses
// Command, whose exceptions must not leave a destructor.
WebDriver::~WebDriver() {
  if (!session_.empty()) {
    HttpExchange(port_, "DELETE", "/session/" + session_, {}, "", std::chrono::seconds(30));
  }
  process_.reset();
  folder_.reset();
}

void WebDriver::Start() {
  folder_ = std::make_unique<TempFolder>("zel-e2e-webdriver-");
  process_ = std::make_unique<ServerProcess>("chromedriver", folder_->path() + "/chromedriver.log");
  // Port 0: ChromeDriver takes a free port and names it in its log.
  static const std::regex started("started successfully on port ([0-9]+)");
  // The ready check also sets port_, so the port is known once Start of the process returns. The
  // log is read anew at each poll until the line appears.
  process_->Start({driver_, "--port=0"}, [this] {
    std::smatch match;
    const std::string log = process_->Log();
    if (!std::regex_search(log, match, started)) return false;
    port_ = std::stoi(match[1]);
    return true;
  });
  // No sandbox: the tests may run as root in a container, where Chromium's cannot start.
  const nlohmann::json options = {
      {"binary", chromium_},
      {"args",
       {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
        "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
        "--window-size=1000,800", "--user-data-dir=" + folder_->path() + "/profile"}}};
  const nlohmann::json capabilities = {
      {"capabilities",
       {{"alwaysMatch", {{"browserName", "chrome"}, {"goog:chromeOptions", options}}}}}};
  const nlohmann::json created = Command("POST", "/session", capabilities);
  session_ = created.value("sessionId", "");
  if (session_.empty()) throw std::runtime_error("ChromeDriver made no session: " + created.dump());
  // In milliseconds. Page loads (60 s) and scripts (30 s) end before the 90 s that Command allows,
  // so ChromeDriver can report its own timeout. With implicit 0 an element search answers at once
  // instead of waiting for a match.
  Command("POST", "/session/" + session_ + "/timeouts",
          {{"pageLoad", 60000}, {"script", 30000}, {"implicit", 0}});
}

// A null body sends neither text nor a content type, as the GET commands need; an empty object is
// still sent as "{}".
nlohmann::json WebDriver::Command(const std::string& method, const std::string& path,
                                  const nlohmann::json& body) {
  const std::string text = body.is_null() ? "" : body.dump();
  const HttpExchangeResult response = HttpExchange(
      port_, method, path,
      body.is_null() ? HeaderFields{} : HeaderFields{{"Content-Type", "application/json"}}, text,
      std::chrono::seconds(90));
  // Status 0 is taken to mean that no HTTP answer came.
  if (response.status == 0) {
    throw std::runtime_error("ChromeDriver did not answer " + method + " " + path + ": " +
                             response.Describe());
  }
  // The false makes invalid JSON a discarded value instead of a parse exception, so that the error
  // below can quote the answer.
  const nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
  if (answer.is_discarded() || !answer.contains("value")) {
    throw std::runtime_error("ChromeDriver answered " + method + " " + path +
                             " with: " + response.body.substr(0, 400));
  }
  const nlohmann::json& value = answer["value"];
  if (response.status != 200) {
    // A WebDriver error is an object with "error" and "message"; any other value is shown as it
    // came.
    const std::string what = value.is_object()
                                 ? value.value("error", "") + ": " + value.value("message", "")
                                 : value.dump();
    throw std::runtime_error("WebDriver " + method + " " + path + ": " + what.substr(0, 600));
  }
  return value;
}

void WebDriver::Navigate(const std::string& url) {
  Command("POST", "/session/" + session_ + "/url", {{"url", url}});
}

nlohmann::json WebDriver::Execute(const std::string& script, const nlohmann::json& args) {
  return Command("POST", "/session/" + session_ + "/execute/sync",
                 {{"script", script}, {"args", args}});
}

// Asks for the list of elements because a search without a match then gives an empty list; the
// command for a single element would answer with an error, and Command would throw.
bool WebDriver::Click(const std::string& selector) {
  const nlohmann::json found = Command("POST", "/session/" + session_ + "/elements",
                                       {{"using", "css selector"}, {"value", selector}});
  if (!found.is_array() || found.empty()) return false;
  // The element's reference is the value of its one member (the WebDriver element key).
  const std::string element = found[0].begin().value().get<std::string>();
  // The empty object matters: a WebDriver POST needs a JSON object as its body even without
  // parameters.
  Command("POST", "/session/" + session_ + "/element/" + element + "/click",
          nlohmann::json::object());
  return true;
}

// Call it before Navigate: a document that is already open does not get the script.
void WebDriver::AddScriptToEveryDocument(const std::string& source) {
  Command("POST", "/session/" + session_ + "/goog/cdp/execute",
          {{"cmd", "Page.addScriptToEvaluateOnNewDocument"}, {"params", {{"source", source}}}});
}

std::string WebDriver::PageSource() {
  return Command("GET", "/session/" + session_ + "/source").get<std::string>();
}

void WebDriver::Screenshot(const std::string& path) {
  // The answer holds the PNG as Base64 text.
  const std::string png =
      Base64Decoded(Command("GET", "/session/" + session_ + "/screenshot").get<std::string>());
  std::ofstream(path, std::ios::binary) << png;
}

std::string WebDriver::Log() const { return process_ ? process_->Log() : ""; }

}  // namespace zel_e2e
