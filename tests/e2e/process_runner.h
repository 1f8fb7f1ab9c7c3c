// Running helper programs of the end-to-end tests: a command run to its end with its input,
// output, error output and exit status, a long-running server started in the background, and
// the search for a program's file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zel_e2e {

// What a finished command did.
struct ProcessResult {
  // Exit status, or -1 when the command was ended by a signal or could not be started.
  int exit_code = -1;
  // The signal that ended the command, 0 if none.
  int signal = 0;
  // True when the command ran past its time limit and was killed.
  bool timed_out = false;
  // Set when the program could not be started at all (for example not found).
  std::string start_error;
  std::string out;
  std::string err;

  bool Succeeded() const { return exit_code == 0; }
  // One line on how the command ended, e.g. "exit status 1" or "killed after 60 s time limit".
  std::string Describe() const;
};

// Runs argv[0] (searched on PATH when it holds no slash) with argv, feeds it `input` on its
// standard input and collects both outputs. A command still running after `timeout` is killed
// with SIGKILL. Never throws for failures of the command itself; they are in the result.
// REQUIRES: argv is not empty.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = "",
                         std::chrono::milliseconds timeout = std::chrono::seconds(120));

// Starts argv[0] (a path) in the background with its standard input on /dev/null and both
// outputs appended to `log_path`. The child gets SIGTERM when this process dies, so it cannot
// outlive a test binary that is killed. Returns the child's PID; the caller reaps it.
// Throws std::runtime_error naming the program when it cannot be started.
pid_t SpawnBackground(const std::vector<std::string>& argv, const std::string& log_path);

// The full path of the program `name`: the first executable file of that name on PATH, then in
// the system-administration folders (which are not on every user's PATH); empty if none.
std::string FindExecutable(const std::string& name);

// Sends SIGTERM to `pid`, waits up to `grace` for it to end, then SIGKILL and waits. Reaps the
// child. Returns true when it ended within the grace time. REQUIRES: pid is our own child.
bool TerminateChild(pid_t pid, std::chrono::milliseconds grace);

}  // namespace zel_e2e
