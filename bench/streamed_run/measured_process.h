// A command run for measurement: its wall time, the peak resident set of its process and, where
// asked, the moment each line of its standard output came, so that the phases of a run can be
// timed from the outside without changing the program.
//
// The peak resident set and the processor time come from GNU time (/usr/bin/time), which runs the
// command as its own child: the kernel's peak of a process (wait4's ru_maxrss) keeps the peak of
// the memory it had before exec, which for a child forked straight from the benchmark is the
// benchmark's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel_bench {

struct ZelMeasuredCommand {
  std::vector<std::string> argv;  // argv[0] is a path
  std::string stdin_path;         // empty: /dev/null
  std::string stdout_path;        // where standard output goes
  std::string stderr_path;        // where standard error goes
  // Read standard output through a pipe and note when each line came (it still goes to
  // stdout_path); otherwise it goes straight into the file.
  bool time_lines = false;
};

struct ZelTimedLine {
  double seconds = 0;  // since the start
  std::string text;
};

struct ZelMeasuredRun {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  double wall_seconds = 0;
  uint64_t peak_rss_bytes = 0;      // 0 when GNU time did not report it
  double cpu_seconds = 0;           // user and system time of the command's process
  std::vector<ZelTimedLine> lines;  // with time_lines

  bool Succeeded() const { return exit_code == 0; }
  std::string Describe() const;
};

// Runs the command to its end. Throws std::runtime_error when it cannot be started.
ZelMeasuredRun RunMeasured(const ZelMeasuredCommand& command);

}  // namespace zel_bench
