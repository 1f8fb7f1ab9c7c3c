// The command line of zelmysqlphp: `zelmysqlphp convert SOURCE.db -o OUT.php [options]`,
// parsed into the choices of one conversion, checked, and the texts of --help and --version.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/convert/convert_options.h"

// The environment variable that may hold the connection password.
inline constexpr char kPasswordVariable[] = "ZELMYSQLPHP_PASSWORD";

// The outcome of parsing: either a conversion to run, or texts to show and an exit status.
struct ZelCommandLine {
  bool run = false;             // convert with `options`
  int exit_status = 0;          // when not run: 0 after --help or --version, 2 after an error
  std::string standard_output;  // help or version text
  std::string standard_error;   // the error sentence, "zelmysqlphp: ..." and a line feed
  std::vector<std::string> warnings;  // sentences to show before converting
  ZelConvertOptions options;
};

// Looks up an environment variable; nullopt when it is not set.
using ZelEnvironment = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> ProcessEnvironment(const std::string& name);

// Parses and checks the command line (argv[0] is the program). A password anywhere on the
// command line is refused before anything else. Reads the password file when one is given.
// Never throws for a bad command line: the error is in the result.
ZelCommandLine ParseCommandLine(int argc, const char* const* argv,
                                const ZelEnvironment& environment = ProcessEnvironment);

// "zelmysqlphp 1.6.0 (SQLite 3.40.1)".
std::string VersionText();
