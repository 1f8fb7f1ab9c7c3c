#include "e2e/web_hosts/runner_page.h"

#include "e2e/html_text.h"
#include "e2e/runner_session.h"

namespace zel_e2e {

namespace {

// The progress a page shows now: a progress bar's value where it has one, else the sentence
// "Step N of M done." (and the verification's), empty when it shows none.
constexpr const char* kProgressFunction = R"js(
function zelProgressNow() {
  var bar = document.querySelector('progress');
  if (bar && bar.hasAttribute('value')) return 'bar ' + bar.value + ' of ' + bar.max;
  var text = document.body ? document.body.innerText : '';
  var steps = text.match(/Step [0-9]+ of [0-9]+ done\./);
  var verifying = text.match(/Verifying: [^\n]*/);
  return (steps ? steps[0] : '') + (verifying ? ' ' + verifying[0] : '');
}
)js";

}  // namespace

std::string RunnerAddress(int port, const std::string& url_path, const std::string& key) {
  return "http://127.0.0.1:" + std::to_string(port) + url_path + "#key=" + key;
}

RunnerRequest FirstPageRequest(const std::string& url_path, const std::string& key) {
  return RunnerRequest{"GET", url_path + "?key=" + key, {}};
}

RunnerRequest StepRequest(const std::string& url_path, const std::string& key) {
  return RunnerRequest{"POST", url_path, {{"key", key}, {"action", "run"}}};
}

std::string ProgressRecorderScript() {
  return std::string(kProgressFunction) + R"js(
(function () {
  function note() {
    var value = zelProgressNow();
    if (!value) return;
    var seen = JSON.parse(sessionStorage.getItem('zel-seen') || '[]');
    if (seen.indexOf(value) < 0) {
      seen.push(value);
      sessionStorage.setItem('zel-seen', JSON.stringify(seen));
    }
  }
  new MutationObserver(note).observe(document,
      {childList: true, subtree: true, characterData: true, attributes: true});
  document.addEventListener('DOMContentLoaded', note);
})();
)js";
}

std::string SeenProgressScript() { return "return sessionStorage.getItem('zel-seen') || '[]';"; }

std::string PageStateScript() {
  // Two pages: the one whose part "zel-page" tells its state in attributes and whose script
  // sends the steps itself (data-driving="yes" while it does), and the one before it, whose
  // continuation is a form (id "zel-next") that a script submits as the page loads.
  return R"js(
var text = document.body ? document.body.innerText.trim() : '';
var page = document.getElementById('zel-page');
var next = document.getElementById('zel-next');
var button = document.querySelector('#zel-next button');
var state = 'failed';
if (text === '') {
  state = 'blank';
} else if (page) {
  var run = page.getAttribute('data-state');
  var driving = page.getAttribute('data-driving') === 'yes';
  var starts = document.querySelector('form[data-auto]') !== null &&
      !page.hasAttribute('data-driving');
  if (driving || starts) state = 'going';
  else if (run === 'complete') state = 'complete';
  else if (run === 'key') state = 'key';
  else if (run !== 'failed' && run !== 'stopped' && button) state = 'waiting';
} else {
  var selfSubmitting = false;
  var scripts = document.getElementsByTagName('script');
  for (var i = 0; i < scripts.length; i++) {
    if (scripts[i].textContent.indexOf('zel-next') >= 0) selfSubmitting = true;
  }
  if (next && selfSubmitting) state = 'going';
  else if (/(^|\n)Complete(\n|$)/.test(text) && !next) state = 'complete';
  else if (button && !document.querySelector('.error')) state = 'waiting';
}
return {state: state, text: text.substring(0, 3000), document: String(performance.timeOrigin)};
)js";
}

std::string GoOnButton() { return "#zel-next button"; }

bool PageSaysComplete(const std::string& html) {
  return VisibleText(html).find("Complete") != std::string::npos &&
         !RunnerSession::NextForm(html).has_value();
}

bool IsWholePage(const std::string& html) {
  const size_t end = html.rfind("</html>");
  return html.rfind("<!DOCTYPE html>", 0) == 0 && end != std::string::npos &&
         html.find_first_not_of(" \r\n", end + 7) == std::string::npos;
}

}  // namespace zel_e2e
