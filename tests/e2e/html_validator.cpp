#include "e2e/html_validator.h"

#include "e2e/process_runner.h"

namespace zel_e2e {

bool HaveTidy() { return !FindExecutable("tidy").empty(); }

HtmlCheck CheckHtml(const std::string& html) {
  HtmlCheck check;
  const std::string tidy = FindExecutable("tidy");
  if (tidy.empty()) return check;
  // -q: no summary; -e: messages only, no output of the page. The page goes in on standard
  // input, so that the messages name no file.
  ProcessResult result =
      RunProcess({tidy, "-q", "-e", "--show-warnings", "yes"}, html, std::chrono::seconds(60));
  check.ran = result.start_error.empty();
  check.exit_code = result.exit_code;
  check.messages = result.err + result.out;
  return check;
}

}  // namespace zel_e2e
