/*
 * Puts the manifest into the runner's PHP text by cutting the template at its marker line and
 * joining the two halves around it. The marker is searched for twice, so a text is built only
 * where its place is unique.
 */
#include "host/runner/runner_file.h"

#include "host/base/host_error.h"

namespace {

constexpr std::string_view kMarker = "@@ZEL_MANIFEST_JSON@@";

// The position of the marker where it stands alone on its line (before "\n" or "\r\n", or at
// the end); npos when it does not.
size_t MarkerLine(std::string_view text, size_t from) {
  // A marker inside a longer line is passed over and the search goes on.
  for (size_t at = text.find(kMarker, from); at != std::string_view::npos;
       at = text.find(kMarker, at + 1)) {
    const bool starts = at == 0 || text[at - 1] == '\n';
    const std::string_view rest = text.substr(at + kMarker.size());
    const bool ends = rest.empty() || rest.starts_with("\n") || rest.starts_with("\r\n");
    if (starts && ends) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string RunnerText(std::string_view templ, std::string_view manifest_json) {
  const size_t at = MarkerLine(templ, 0);
  if (at == std::string_view::npos || MarkerLine(templ, at + 1) != std::string_view::npos) {
    throw CZelHostError(
        "This build of zelmysqlphp holds no runner program with one place for the manifest; "
        "build it again with the runner's sources in host/runner/php, or convert with --format "
        "script.");
  }
  // The line ending after the marker stays in the template, so the manifest must bring none of its
  // own.
  if (manifest_json.find_first_of("\r\n") != std::string_view::npos) {
    throw CZelHostError("The manifest of the runner is not one line.");
  }
  std::string text;
  text.reserve(templ.size() + manifest_json.size());
  text.append(templ.substr(0, at));
  text.append(manifest_json);
  text.append(templ.substr(at + kMarker.size()));
  return text;
}
