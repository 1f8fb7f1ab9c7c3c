/*
 * Forks and execs child programs and tells the caller whether the exec itself worked. RunProcess
 * and SpawnBackground share one handshake: a child whose exec fails writes errno into a
 * close-on-exec pipe, and the parent blocks in ReadExecError until that pipe delivers the error or
 * closes. RunProcess then moves input and both outputs with poll until the outputs close or time
 * runs out, and reaps the child. SpawnBackground instead returns a running PID that its caller
 * must reap, which TerminateChild does.
 */
#include "e2e/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace zel_e2e {

namespace {

// A pipe whose ends close themselves.
class Pipe {
 public:
  Pipe() {
    // O_CLOEXEC keeps these descriptors out of the new program, which sees only the copies made by
    // dup2. It also closes the error pipe at a successful exec, which the parent reads as end of
    // file.
    if (::pipe2(fds_, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  // The -1 makes a second close harmless, and RunProcess takes a negative descriptor to mean that
  // the stream is finished.
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// The pointers reach into the strings of `argv`, which must outlive them unchanged. Callers build
// them before fork, because allocating memory in the child is not async-signal-safe.
std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A write to the input of a command that has already ended must fail with EPIPE instead of
// ending the test binary.
void IgnoreSigpipe() {
  static const bool done = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &action, nullptr);
    return true;
  }();
  (void)done;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecOrReport(char* const* argv, int error_fd, bool search_path) {
  // An ignored signal stays ignored across exec, so the program would inherit the effect of
  // IgnoreSigpipe without this reset.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &action, nullptr);
  if (search_path) {
    ::execvp(argv[0], argv);
  } else {
    ::execv(argv[0], argv);
  }
  int error = errno;
  ssize_t ignored = ::write(error_fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

// Reads the errno that a failed exec left in the pipe; 0 when exec succeeded (pipe closed).
int ReadExecError(Pipe& error_pipe) {
  // The parent's own copy of the write end has to go first, or the read would never see end of
  // file after a successful exec.
  error_pipe.CloseWrite();
  int error = 0;
  ssize_t n;
  do {
    n = ::read(error_pipe.read_end(), &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Sets either the exit code or the signal; after a signal, exit_code keeps its initial -1.
void Reap(pid_t pid, ProcessResult& result) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

// The check for a regular file is needed because a directory can pass X_OK as well.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string ProcessResult::Describe() const {
  if (!start_error.empty()) return "could not be started: " + start_error;
  // Tested before the signal, since a command killed at its time limit normally carries SIGKILL in
  // `signal` too.
  if (timed_out) return "killed after running past its time limit";
  if (signal != 0)
    return "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "exit status " + std::to_string(exit_code);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::milliseconds timeout) {
  IgnoreSigpipe();
  ProcessResult result;
  std::vector<char*> pointers = ArgvPointers(argv);
  Pipe in, out, err, exec_error;
  bool search_path = argv[0].find('/') == std::string::npos;

  pid_t pid = ::fork();
  if (pid < 0) {
    result.start_error = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    ::dup2(in.read_end(), STDIN_FILENO);
    ::dup2(out.write_end(), STDOUT_FILENO);
    ::dup2(err.write_end(), STDERR_FILENO);
    ExecOrReport(pointers.data(), exec_error.write_end(), search_path);
  }
  // While the parent held the write ends of the outputs, reading them would never reach end of
  // file; while it held the read end of the input, writing to a dead command would not fail with
  // EPIPE.
  in.CloseRead();
  out.CloseWrite();
  err.CloseWrite();
  if (int error = ReadExecError(exec_error); error != 0) {
    Reap(pid, result);
    // Replaces the 127 with which the child left after the failed exec, so that it is not mistaken
    // for a program's own status.
    result.exit_code = -1;
    result.start_error = argv[0] + ": " + std::strerror(error);
    return result;
  }

  ::fcntl(in.write_end(), F_SETFL, O_NONBLOCK);
  // The input is written without blocking, so a large input goes out in pieces between reads. A
  // blocking write could deadlock with a command that is itself stuck on a full output pipe.
  size_t written = 0;
  if (input.empty()) in.CloseWrite();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[65536];
  while (out.read_end() >= 0 || err.read_end() >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    pollfd fds[3];
    int count = 0;
    for (int fd : {out.read_end(), err.read_end()}) {
      if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    }
    if (in.write_end() >= 0) fds[count++] = {in.write_end(), POLLOUT, 0};
    // Waits at most a second per round, and the time left is computed anew each time: with 2500 ms
    // left, an idle command is polled for about 1000, 1000 and 500 ms before the kill.
    int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < count && ready > 0; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in.write_end()) {
        ssize_t n = ::write(in.write_end(), input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // Closing the pipe after the last byte gives the command its end of input. EPIPE also
        // closes it, but the outputs are still read to their end.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
          in.CloseWrite();
        continue;
      }
      std::string& target = fds[i].fd == out.read_end() ? result.out : result.err;
      // A hang-up also sets revents, so data left in the pipe is drained here before a read of 0
      // closes the stream.
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        target.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (fds[i].fd == out.read_end()) {
          out.CloseRead();
        } else {
          err.CloseRead();
        }
      }
    }
  }
  // Comes before the wait, because a command still reading its input could otherwise wait for more
  // forever.
  in.CloseWrite();
  Reap(pid, result);
  return result;
}

pid_t SpawnBackground(const std::vector<std::string>& argv, const std::string& log_path) {
  IgnoreSigpipe();
  int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log < 0) throw std::runtime_error("cannot open " + log_path + ": " + std::strerror(errno));
  int null_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::vector<char*> pointers = ArgvPointers(argv);
  Pipe exec_error;
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    // Ends the server with this process, also when it is killed without a chance to clean up.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would come; the changed parent
    // PID reveals that case.
    if (::getppid() != parent) ::_exit(126);
    if (null_input >= 0) ::dup2(null_input, STDIN_FILENO);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ExecOrReport(pointers.data(), exec_error.write_end(), false);
  }
  // Saved at once, because the close calls below may overwrite errno.
  int fork_error = errno;
  ::close(log);
  if (null_input >= 0) ::close(null_input);
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(fork_error));
  if (int error = ReadExecError(exec_error); error != 0) {
    ProcessResult ignored;
    Reap(pid, ignored);
    throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(error));
  }
  return pid;
}

std::string FindExecutable(const std::string& name) {
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
  std::string folders = ::getenv("PATH") ? ::getenv("PATH") : "";
  folders += ":/usr/local/sbin:/usr/sbin:/sbin";
  size_t start = 0;
  // The last folder ends at the text's end, which pushes `start` past the size and stops the loop:
  // in "/a:/b" (size 5) it goes 0, 3, 6. Empty entries are skipped.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate = folder + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return "";
}

bool TerminateChild(pid_t pid, std::chrono::milliseconds grace) {
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    // ECHILD means that the child has already been reaped, which counts as ended in time.
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

}  // namespace zel_e2e
