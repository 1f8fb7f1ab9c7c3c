// Running the program `zelmysqlphp` inside a test, through RunZelMySQLPHP as main() does: the
// command line made from strings, its two outputs caught in string streams.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/command.h"

namespace zeltest {

// An environment that holds no variable.
inline std::optional<std::string> NoVariables(const std::string&) { return std::nullopt; }

// Runs `zelmysqlphp` with `args` after the program's name, reading its variables from
// `environment` and the project's key from `key_path`, with standard error as `terminal` says,
// and returns its exit status. `out` and `err` are emptied first, so that they then hold what
// this run wrote.
inline int RunHost(const std::vector<std::string>& args, std::ostringstream& out,
                   std::ostringstream& err, const ZelEnvironment& environment,
                   const std::string& key_path, const ZelTerminal& terminal = ZelTerminal{}) {
  std::vector<const char*> argv = {"zelmysqlphp"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  out.str("");
  err.str("");
  return RunZelMySQLPHP(static_cast<int>(argv.size()), argv.data(), out, err, terminal, environment,
                        key_path);
}

}  // namespace zeltest
