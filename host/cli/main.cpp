// zelmysqlphp: converts a SQLite database into a PHP script that creates and fills the same
// database on a MySQL server (see README.md, "The command zelmysqlphp").
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iostream>

#include "host/cli/command.h"

namespace {

// The stack of the thread that converts. SQLite's parser and code generator, and the library's
// name resolution, recurse as deep as a view's expressions nest (up to SQLite's 1000 levels);
// the main thread's stack is whatever `ulimit -s` left it (a few hundred KiB are not enough for
// a view SQLite takes), so the work gets a stack of its own, reserved and touched only as far
// as it is used. Sanitizers make every frame several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kWorkStackBytes = size_t{512} << 20;
#else
constexpr size_t kWorkStackBytes = size_t{64} << 20;
#endif

// A standard stream that was closed when the program started is opened on /dev/null: otherwise
// the next file the program opens would take its number, and the messages meant for standard
// error would be written into the script.
void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `fd`, as the ones below it are open by now.
    ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

// One run of the program on the thread that converts.
struct Work {
  int argc = 0;
  char** argv = nullptr;
  ZelTerminal terminal;
  sigset_t signals{};  // the mask to run with: the one the program started with
  int status = 1;
};

void* RunWork(void* data) {
  auto* work = static_cast<Work*>(data);
  ::pthread_sigmask(SIG_SETMASK, &work->signals, nullptr);
  work->status = RunZelMySQLPHP(work->argc, work->argv, std::cout, std::cerr, work->terminal);
  return nullptr;
}

// Runs the program on a thread with a stack of kWorkStackBytes, or on this thread where no such
// thread can be made (an address-space limit). Signals sent to the process reach the working
// thread: this one blocks them all before the other starts, and that one takes the mask the
// program started with, so that the work's own holds (CZelSignalHold) keep them out wholly.
int RunOnWorkStack(Work& work) {
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &work.signals);
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = false;
  if (::pthread_attr_init(&attributes) == 0) {
    started = ::pthread_attr_setstacksize(&attributes, kWorkStackBytes) == 0 &&
              ::pthread_create(&thread, &attributes, RunWork, &work) == 0;
    ::pthread_attr_destroy(&attributes);
  }
  if (!started) {
    RunWork(&work);
    return work.status;
  }
  ::pthread_join(thread, nullptr);
  return work.status;
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  // Standard error whose reader has gone does not end the conversion: the messages are lost
  // (the write fails with EPIPE) and the script is still completed.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) does not end the process either: the write fails with EFBIG,
  // which is reported as a full disk, and the temporary file is removed.
  std::signal(SIGXFSZ, SIG_IGN);
  ZelTerminal terminal;
  terminal.is_terminal = ::isatty(STDERR_FILENO) == 1;
  if (terminal.is_terminal) {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
      terminal.width = size.ws_col;
    }
  }
  Work work;
  work.argc = argc;
  work.argv = argv;
  work.terminal = terminal;
  return RunOnWorkStack(work);
}
