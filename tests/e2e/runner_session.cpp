/*
 * Plays the browser's part against a runner served over HTTP. Each request goes through Send,
 * which appends the request and its answer to pages_ and remembers the target and fields. Next
 * takes the form to submit from the last recorded page, RunToEnd repeats that step, and Reload
 * sends the remembered request again. Open alone puts the key into a request; later ones carry
 * what their form or caller supplies.
 */
#include "e2e/runner_session.h"

namespace zel_e2e {

namespace {

// As long as a request may take (HttpGet's and HttpPost's own limit).
constexpr std::chrono::milliseconds kRequestLimit = std::chrono::seconds(120);

}  // namespace

RunnerSession::RunnerSession(PhpWebServer& server, std::string url_path, std::string key)
    : server_(server), url_path_(std::move(url_path)), key_(std::move(key)) {}

const RunnerPage& RunnerSession::Open() { return Send(url_path_ + "?key=" + key_, std::nullopt); }

std::optional<HtmlForm> RunnerSession::NextForm(const std::string& html) {
  std::optional<HtmlForm> continuation = FindContinuation(html);
  if (continuation) return continuation;
  for (HtmlForm& form : FindForms(html)) {
    if (form.method == "post" && form.Field("action") == "run") return std::move(form);
  }
  return std::nullopt;
}

const RunnerPage* RunnerSession::Next() {
  if (pages_.empty()) return &Open();
  std::optional<HtmlForm> form = NextForm(pages_.back().response.body);
  if (!form) return nullptr;
  const std::string target = ResolveAction(url_path_, form->action);
  if (form->method != "post") return &Send(target, std::nullopt);
  return &Send(target, form->fields);
}

// Repeats the last request whatever its method: after Open that is the same GET, after a submitted
// form the same POST.
const RunnerPage& RunnerSession::Reload() {
  if (last_target_.empty()) return Open();
  return Send(last_target_, last_fields_);
}

const RunnerPage& RunnerSession::RunToEnd(size_t limit) {
  if (pages_.empty()) Open();
  // Counting starts at 1 for the page already there: with a limit of 300, a new session makes Open
  // and at most 299 more requests.
  for (size_t requests = 1; requests < limit; ++requests) {
    const HttpResponse& response = pages_.back().response;
    if (response.status == 0 || !response.error.empty()) break;
    if (Next() == nullptr) break;
  }
  return pages_.back();
}

const RunnerPage& RunnerSession::Post(const FormFields& fields) { return Send(url_path_, fields); }

const RunnerPage& RunnerSession::Send(const std::string& target,
                                      const std::optional<FormFields>& fields) {
  RunnerPage page;
  if (fields) {
    page.request = "POST " + target + " " + FormEncoded(*fields);
    page.response = HttpPost(server_.port(), target, *fields, kRequestLimit, reader_);
  } else {
    page.request = "GET " + target;
    page.response = HttpGet(server_.port(), target, kRequestLimit, reader_);
  }
  // Reload passes these two members in as the arguments, so they may be overwritten only after the
  // request has used them.
  last_target_ = target;
  last_fields_ = fields;
  pages_.push_back(std::move(page));
  return pages_.back();
}

}  // namespace zel_e2e
