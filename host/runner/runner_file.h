// The runner: the fixed PHP program embedded in the host at build time (the pieces of
// host/runner/php/ joined by host/runner/join_runner.cmake), whose line "@@ZEL_MANIFEST_JSON@@"
// is replaced by the manifest of the conversion.
#pragma once

#include <string>
#include <string_view>

// The embedded program, as the build joined it: the runner that users upload, without the crash
// points of the runner's test build.
std::string_view RunnerTemplate();

// `templ` with its one line "@@ZEL_MANIFEST_JSON@@" replaced by `manifest_json` (one line).
// Throws CZelHostError when the template has no such line or more than one, or when the JSON
// is not one line.
std::string RunnerText(std::string_view templ, std::string_view manifest_json);
