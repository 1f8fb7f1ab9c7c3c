// What the web-host tests know of the runner's page, in one place: the address a person opens,
// the request that takes a step, how a browser goes on, what counts as a progress value, and how
// the page says "complete". Two pages are known: the one whose script sends each step itself
// (fetch) and shows a progress bar, its state in the attributes of its part "zel-page"; and the
// one before, whose pages each end in a form (id "zel-next", a Continue button) that submits
// itself, with the progress as "Step N of M done." and "Complete" at the end. Both have a Start
// form (id "zel-next") on the first page and take the key from "NAME.php?key=KEY"; the address
// that the host prints, "NAME.php#key=KEY", opens the page that posts the key (the former page
// takes the key from the query only).
#pragma once

#include <string>

#include "e2e/http_client.h"

namespace zel_e2e {

// The address of the runner that the host prints (the key after "#"), on the server at
// `url_path`.
std::string RunnerAddress(int port, const std::string& url_path, const std::string& key);
// The request target of the page that a person opens first, and of a step of the load: the
// method ("GET", "POST"), the target and the form fields of a POST (none for a GET).
struct RunnerRequest {
  std::string method;
  std::string target;
  FormFields fields;
};
RunnerRequest FirstPageRequest(const std::string& url_path, const std::string& key);
RunnerRequest StepRequest(const std::string& url_path, const std::string& key);

// A script for every document of the browser (WebDriver::AddScriptToEveryDocument): notes each
// progress value that the page shows, as it shows it, in the tab's sessionStorage, where
// SeenProgressScript reads them. A page that moves on by itself cannot hide one.
std::string ProgressRecorderScript();
// Returns the progress values noted so far, in order, each once (a JSON array of texts).
std::string SeenProgressScript();
// Returns the state of the page now, a JSON object: "state" is "complete", "going" (the page
// carries the load on by itself), "waiting" (a button to press to start or continue), "key"
// (the page asks for the key), "failed" (a failure report) or "blank" (nothing shows); "text"
// is its visible text; "document" tells this document from the next (its time origin).
std::string PageStateScript();
// The CSS selector of the button that starts or continues the load.
std::string GoOnButton();

// Whether the HTML of a page says that the load is complete.
bool PageSaysComplete(const std::string& html);
// Whether `html` is a whole page of the runner: it begins with the document type and ends with
// the end of the document.
bool IsWholePage(const std::string& html);

}  // namespace zel_e2e
