// A person running the runner in a browser, over HTTP: opens its URL with the key, then
// follows what each page names (the Start form, then each page's continuation form), the way
// the page's own script submits it; after an interruption, sends the last request again, as a
// browser's reload re-posts a form.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "e2e/html_form.h"
#include "e2e/http_client.h"
#include "e2e/php_web_server.h"

namespace zel_e2e {

// One request of a session and its answer.
struct RunnerPage {
  std::string request;  // "GET /shop.php?key=..." or "POST /shop.php action=run"
  HttpResponse response;
};

class RunnerSession {
 public:
  // The runner at `url_path` on `server`, opened with `key`.
  RunnerSession(PhpWebServer& server, std::string url_path, std::string key);

  // GET url_path?key=KEY: the first page.
  const RunnerPage& Open();
  // Submits the form that the last page names to go on (see NextForm); nullptr when it names
  // none.
  const RunnerPage* Next();
  // Sends the last POST again (or opens, when nothing was posted yet).
  const RunnerPage& Reload();
  // Opens when nothing was requested yet, then follows the pages until one names no form to
  // go on, a request fails or `limit` requests were made. Returns the last page.
  const RunnerPage& RunToEnd(size_t limit = 300);
  // Posts `fields` (the key is not added) to the runner, e.g. a form of one's own.
  const RunnerPage& Post(const FormFields& fields);
  // Shows the body of every later response to `reader` as it arrives (none: nullptr).
  void SetReader(BodyReader reader) { reader_ = std::move(reader); }

  // The form by which a page goes on: its continuation (id "zel-next"), else a form that posts
  // action=run (the Start form).
  static std::optional<HtmlForm> NextForm(const std::string& html);

  // Every request so far; a deque, so that references to pages stay valid as more come.
  const std::deque<RunnerPage>& pages() const { return pages_; }
  const RunnerPage& last() const { return pages_.back(); }
  const std::string& key() const { return key_; }
  const std::string& url_path() const { return url_path_; }

 private:
  const RunnerPage& Send(const std::string& target, const std::optional<FormFields>& fields);

  PhpWebServer& server_;
  std::string url_path_;
  std::string key_;
  std::string last_target_;
  std::optional<FormFields> last_fields_;
  std::deque<RunnerPage> pages_;
  BodyReader reader_;
};

}  // namespace zel_e2e
