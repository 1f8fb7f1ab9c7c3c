// Headless Chromium driven through ChromeDriver (WebDriver over HTTP on 127.0.0.1): a browser
// that a test keeps open while a page works, asking it what the page shows now, pressing its
// buttons, and running a script of the test's in every document before the page's own (the
// DevTools command Page.addScriptToEvaluateOnNewDocument), so that what a page showed is noted
// even when it moves on by itself. It asks for gzip as every browser does.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/temp_folder.h"
#include "e2e/web_hosts/server_process.h"

namespace zel_e2e {

class WebDriver {
 public:
  // Finds chromedriver and chromium; available() is false when one is missing.
  WebDriver();
  // Ends the browser and ChromeDriver.
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  bool available() const { return !driver_.empty() && !chromium_.empty(); }
  // Starts ChromeDriver and one headless browser (window 1000 x 800) with a profile of its own.
  // Throws std::runtime_error when either does not start. REQUIRES: available().
  void Start();
  bool running() const { return !session_.empty(); }

  // Opens `url` and waits until it has loaded (a page that fails to load shows the browser's
  // error page). Throws std::runtime_error on a WebDriver error.
  void Navigate(const std::string& url);
  // Runs `script` (a function body; `arguments` holds `args`) in the page and returns what it
  // returns. Throws std::runtime_error on a WebDriver or script error.
  nlohmann::json Execute(const std::string& script,
                         const nlohmann::json& args = nlohmann::json::array());
  // Clicks the first element that the CSS `selector` finds, as a person would (waiting for a
  // navigation that the click starts); false when there is none.
  bool Click(const std::string& selector);
  // Has `source` run in every document opened from now on, before the page's scripts.
  void AddScriptToEveryDocument(const std::string& source);
  // The document's markup now.
  std::string PageSource();
  // A PNG of the window, written to `path`.
  void Screenshot(const std::string& path);
  // ChromeDriver's output, for failure messages.
  std::string Log() const;

 private:
  nlohmann::json Command(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr);

  std::string driver_;
  std::string chromium_;
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<ServerProcess> process_;
  int port_ = 0;
  std::string session_;
};

}  // namespace zel_e2e
