// zelmysqlphp: converts a SQLite database into a PHP script that creates and fills the same
// database on a MySQL server (see README.md, "The command zelmysqlphp").
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>

#include "host/cli/command.h"

namespace {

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
  return RunZelMySQLPHP(argc, argv, std::cout, std::cerr, terminal);
}
