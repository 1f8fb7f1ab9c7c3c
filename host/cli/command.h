// The program `zelmysqlphp` as a function: parses the command line, converts, and reports on
// standard error; main() only supplies the process's streams and terminal.
#pragma once

#include <ostream>
#include <string>

#include "host/cli/options.h"

// What is known of standard error.
struct ZelTerminal {
  bool is_terminal = false;
  int width = 80;  // columns, when it is a terminal
};

// Runs `zelmysqlphp` with `argv` (argv[0] is the program): help, version and the line with
// the runner's address and key (OpenLine) go to `out`;
// warnings, progress, the summary and errors (each error one sentence on a line of its own,
// after "zelmysqlphp: ") go to `err`. Returns the exit status: 0 when the script is complete,
// 1 when the conversion failed (OUT.php is then as it was), 2 for a bad command line, which
// includes an output that is one of the files read or the other output (FileRoleConflict).
// Names and paths in everything written to `err` appear with control characters escaped.
// `key_path` is the key file of the project's protected values (empty: the default one).
// The line printed after a runner is written, on standard output (also with --quiet): the
// address to open, with the access key after '#' (a browser sends no part of the address after
// '#', so the key reaches no server's log; the page posts it), and the command line's
// alternative.
std::string OpenLine(const std::string& runner_path, const std::string& key);

int RunZelMySQLPHP(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   const ZelTerminal& terminal,
                   const ZelEnvironment& environment = ProcessEnvironment,
                   const std::string& key_path = "");
