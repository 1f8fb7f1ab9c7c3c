// A real browser for the page a person sees: Debian's headless Chromium, which loads a page
// (running its scripts, following the navigations they start) and prints the document it ends
// with (--dump-dom). It only requests pages by GET; a POST is made by a local page that
// submits a form by script as it loads (AutoPostPage).
#pragma once

#include <chrono>
#include <string>

#include "e2e/http_client.h"
#include "e2e/process_runner.h"

namespace zel_e2e {

class HeadlessBrowser {
 public:
  // Finds chromium (or chromium-browser); available() is false when neither is installed.
  HeadlessBrowser();
  bool available() const { return !chromium_.empty(); }

  // Loads `url` and gives the document the browser has after loading it, as HTML (in out),
  // with its own profile in a temporary folder, so that runs share nothing. With
  // `virtual_time`, the browser first lets the page's scripts run for that much of its virtual
  // time, which stands still while a request of the page is under way: a page that sends
  // request after request is dumped once it has sent its last (within `limit`).
  ProcessResult DumpDom(const std::string& url,
                        std::chrono::milliseconds virtual_time = std::chrono::milliseconds(0),
                        std::chrono::milliseconds limit = std::chrono::seconds(120)) const;

  // A page that, when loaded, posts `fields` to `url` by script (the browser then shows the
  // answer), for the requests that a browser makes only from a form.
  static std::string AutoPostPage(const std::string& url, const FormFields& fields);

 private:
  std::string chromium_;
};

}  // namespace zel_e2e
