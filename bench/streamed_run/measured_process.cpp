/*
 * Runs a command under GNU time and joins figures from separate sources: a steady clock read
 * around the child's life, the text GNU time leaves in a side file and, where asked, a pipe on
 * standard output. RunMeasured opens the files, forks, drains the pipe and only then waits,
 * because the side file is complete only once the child has ended. The wall time thus includes
 * starting GNU time itself.
 */
#include "streamed_run/measured_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "e2e/emergency_cleanup.h"

namespace zel_bench {

namespace {

constexpr const char* kGnuTime = "/usr/bin/time";

int OpenOrDie(const std::string& path, int flags) {
  // Close-on-exec keeps these descriptors out of the command; the copies that dup2 makes on 0, 1
  // and 2 lose the flag and stay open.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  }
  return fd;
}

}  // namespace

std::string ZelMeasuredRun::Describe() const {
  if (signal != 0) return "ended by signal " + std::to_string(signal);
  return "exit status " + std::to_string(exit_code);
}

ZelMeasuredRun RunMeasured(const ZelMeasuredCommand& command) {
  if (::access(kGnuTime, X_OK) != 0) {
    throw std::runtime_error(std::string(kGnuTime) + " (GNU time, Debian package time) is missing");
  }
  const int in = OpenOrDie(command.stdin_path.empty() ? "/dev/null" : command.stdin_path, O_RDONLY);
  const int out = OpenOrDie(command.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);
  const int err = OpenOrDie(command.stderr_path, O_WRONLY | O_CREAT | O_TRUNC);
  int pipe_fds[2] = {-1, -1};
  if (command.time_lines && ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
  }
  const std::string rss_path = command.stderr_path + ".rss";
  std::vector<std::string> args = {kGnuTime, "--format=%M %U %S", "--output=" + rss_path};
  args.insert(args.end(), command.argv.begin(), command.argv.end());
  // These pointers lead into the strings of args, so args must not change until the child has
  // called execv.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
  if (pid == 0) {
    // The child ends with the benchmark, whatever ends it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent ended before prctl took effect, no signal would come; the changed parent id
    // shows that case.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(command.time_lines ? pipe_fds[1] : out, 1);
    ::dup2(err, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  zel_e2e::WatchChild(pid);
  ::close(in);
  ::close(err);

  ZelMeasuredRun run;
  // The parent's copy of the write end has to be closed first, or the read loop would never see
  // the end of the stream.
  if (command.time_lines) {
    ::close(pipe_fds[1]);
    std::string pending;
    char buffer[65536];
    for (;;) {
      ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      const double now =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (ssize_t written = 0; written < got;) {
        ssize_t n = ::write(out, buffer + written, static_cast<size_t>(got - written));
        if (n <= 0) break;
        written += n;
      }
      // A line may be split over two reads: "a\nb" and then "c\n" give "a" with the first read's
      // time and "bc" with the second's.
      pending.append(buffer, static_cast<size_t>(got));
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        run.lines.push_back({now, pending.substr(0, end)});
        pending.erase(0, end + 1);
      }
    }
    if (!pending.empty()) {
      run.lines.push_back(
          {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           pending});
    }
    ::close(pipe_fds[0]);
  }
  ::close(out);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  zel_e2e::UnwatchChild(pid);
  // GNU time exits with the command's status, or 128 + the signal that ended it (and writes
  // "Command terminated by signal N" before the figure).
  std::ifstream rss(rss_path);
  std::string last;
  for (std::string line; std::getline(rss, line);) {
    if (line.find("signal") != std::string::npos) {
      run.signal = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
    }
    last = line;
  }
  char* end = nullptr;
  // Each parse starts where the one before stopped: "20480 1.50 0.25" gives 20,971,520 bytes and
  // 1.75 s. An empty file leaves the figures at 0.
  run.peak_rss_bytes = std::strtoull(last.c_str(), &end, 10) * 1024;
  const double user = std::strtod(end, &end);
  run.cpu_seconds = user + std::strtod(end, &end);
  std::remove(rss_path.c_str());
  // A signal found in the side file wins over the status, so exit_code stays -1 and Succeeded() is
  // false.
  if (run.signal == 0 && WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  } else if (run.signal == 0 && WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  return run;
}

}  // namespace zel_bench
