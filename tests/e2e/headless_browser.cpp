/*
 * Runs Chromium on one page and hands back its process result, and builds the local page through
 * which a form post is made. The constructor looks the executable up once and DumpDom puts that
 * path first in its argument list, so a caller checks available() before calling it. AutoPostPage
 * needs no browser itself: its HTML has to be put where the url given to DumpDom can reach it.
 */
#include "e2e/headless_browser.h"

#include <vector>

#include "e2e/temp_folder.h"

namespace zel_e2e {

namespace {

// The text in an HTML attribute value between double quotes.
std::string AttributeText(const std::string& text) {
  // A single pass over the input, so the ampersand of an inserted reference is not escaped again.
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

HeadlessBrowser::HeadlessBrowser() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    chromium_ = FindExecutable(name);
    if (!chromium_.empty()) break;
  }
}

ProcessResult HeadlessBrowser::DumpDom(const std::string& url,
                                       std::chrono::milliseconds virtual_time,
                                       std::chrono::milliseconds limit) const {
  // The profile folder must outlive the browser process, so it stays a local until RunProcess has
  // returned.
  TempFolder profile("zel-e2e-chromium-");
  // No sandbox: the tests may run as root in a container, where Chromium's sandbox cannot
  // start. No GPU, no first-run work, no network beyond the page's own server.
  std::vector<std::string> argv = {chromium_,
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-sandbox",
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--disable-extensions",
                                   "--disable-background-networking",
                                   "--user-data-dir=" + profile.path(),
                                   "--dump-dom"};
  if (virtual_time.count() > 0) {
    argv.push_back("--virtual-time-budget=" + std::to_string(virtual_time.count()));
  }
  argv.push_back(url);
  return RunProcess(argv, "", limit);
}

std::string HeadlessBrowser::AutoPostPage(const std::string& url, const FormFields& fields) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>post</title>"
      "</head><body>\n<form id=\"post\" method=\"post\" action=\"" +
      AttributeText(url) + "\">\n";
  for (const auto& [name, value] : fields) {
    page += "<input type=\"hidden\" name=\"" + AttributeText(name) + "\" value=\"" +
            AttributeText(value) + "\">\n";
  }
  // The script stands after the form, so that the element already exists when it is looked up.
  page += "</form>\n<script>document.getElementById('post').submit();</script>\n</body></html>\n";
  return page;
}

}  // namespace zel_e2e
