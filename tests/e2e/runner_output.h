// The host's runner output for the streamed-run tests: the conversion of a SQLite database into
// a runner script and its data folder, what the host wrote (the access key it printed, the
// manifest inside the runner, the data parts), and the runner run from PHP's command line.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/mariadb_server.h"
#include "e2e/process_runner.h"

namespace zel_e2e {

struct RunnerOutput {
  std::string folder;       // the folder of the runner and its data folder
  std::string runner_path;  // folder/NAME.php
  std::string url_path;     // "/NAME.php", the runner's path on a web server serving `folder`
  std::string data_folder;  // folder/NAME.data
  std::string key;          // the access key that the host printed
  nlohmann::json manifest;  // the manifest inside the runner
  std::vector<std::string> parts;  // the data parts' paths, in order
  std::string host_output;         // what the host printed on both outputs
};

// Converts the SQLite database at `source` with the host into `folder`/`name`.php and its data
// folder (the host's default format, the runner), for the private server's account and
// database; `options` come last. The account's password is read from `password_file`, which
// must lie outside `folder`. Returns how the host ended; on success `output` is filled, and
// `why` says what is missing from it when that fails.
ProcessResult ConvertForRunner(const std::string& source, const std::string& folder,
                               const std::string& name, const std::string& password_file,
                               const std::vector<std::string>& options, const MariaDbServer& server,
                               RunnerOutput& output, std::string& why);

// Reads what the host wrote for `name` into `folder` (see RunnerOutput); false with the reason
// in `why` when something is missing or malformed.
bool ReadRunnerOutput(const std::string& folder, const std::string& name,
                      const std::string& host_output, RunnerOutput& output, std::string& why);

// Whether the part's SQL text is one gzip member (the bytes 1F 8B after its first line).
bool PartIsCompressed(const std::string& part_path);

// The statements of the data that the runner runs, which --step-statements counts: one for each
// step line ("-- zel step=N kind=K ...") of the parts but the session's (the runner sets the
// session up by the manifest instead).
long long DataStatements(const RunnerOutput& output);

// Runs `php RUNNER ARGS...` under memory_limit=128M (and the `ini` settings), with PHP's own
// messages on the error output, and the environment variables `environment` set (and
// ZELMYSQLPHP_CRASH_AT only when given there).
ProcessResult RunRunnerCommandLine(const std::string& runner_path,
                                   const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& environment = {},
                                   const std::vector<std::string>& ini = {});

}  // namespace zel_e2e
