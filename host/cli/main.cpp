// zelmysqlphp: converts a SQLite database into a PHP script that creates and fills the same
// database on a MySQL server (see README.md, "The command zelmysqlphp").
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "host/cli/command.h"

int main(int argc, char** argv) {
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
