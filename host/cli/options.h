// The command line of zelmysqlphp: `zelmysqlphp convert SOURCE.db -o OUT.php [options]`,
// parsed into the choices of one conversion, checked, and the texts of --help and --version.
// --format runner (the default) writes the runner and its data folder, --format script the
// single script; each refuses the other's own options (--append and --legacy-php are the
// script's, --step-seconds, --step-statements, --part-bytes, --no-compress and --delete-after
// the runner's).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/convert/convert_options.h"

// kPasswordVariable, the environment variable that may hold the connection password, is
// declared in convert_options.h.

// The outcome of parsing: either a conversion to run, or texts to show and an exit status.
struct ZelCommandLine {
  bool run = false;                   // convert with `options`
  int exit_status = 0;                // when not run: 0 after --help or --version, 2 after an error
  std::string standard_output;        // help or version text
  std::string standard_error;         // the error sentence, "zelmysqlphp: ..." and a line feed
  std::vector<std::string> warnings;  // sentences to show before converting
  ZelConvertOptions options;
};

// Looks up an environment variable; nullopt when it is not set.
using ZelEnvironment = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> ProcessEnvironment(const std::string& name);

// Parses and checks the command line (argv[0] is the program). A password anywhere on the
// command line is refused before anything else, and an unknown option before the rest is read.
// Reads the password file when one is given (a password that is not valid UTF-8 is an error).
// Never throws for a bad command line: the error is in the result, one sentence of this
// program's own that shows no value of an unknown option and nothing CLI11 says (its texts
// repeat the values of the command line, and one may be a secret).
ZelCommandLine ParseCommandLine(int argc, const char* const* argv,
                                const ZelEnvironment& environment = ProcessEnvironment);

// "zelmysqlphp 1.6.0 (SQLite 3.40.1)".
std::string VersionText();
