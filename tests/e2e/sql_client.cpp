/*
 * Runs a command-line SQL client as a child process, with one pipe into its standard input and
 * another that carries back its output and errors. The constructor starts the child and waits for
 * a first answer, so a constructed object has a client that responds. Run sends statements
 * followed by a SELECT of a numbered mark, and reads until the output ends in that mark. A failure
 * while sending or reading goes through Close, after which Run only throws.
 */
#include "e2e/sql_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace zel_e2e {

namespace {

constexpr auto kAnswerLimit = std::chrono::seconds(120);

}  // namespace

SqlClient::SqlClient(const MariaDbServer& server, const std::string& database) {
  std::vector<std::string> argv = server.ClientCommand(database);
  // Each statement's rows are written out at once, not when the input ends.
  argv.push_back("--unbuffered");
  // These point into the strings of argv, which must not change before execv; the array ends in a
  // null pointer as execv requires.
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  int to_client[2];
  int from_client[2];
  if (::pipe2(to_client, O_CLOEXEC) != 0) {
    throw MariaDbError(std::string("pipe: ") + std::strerror(errno));
  }
  if (::pipe2(from_client, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(to_client[0]);
    ::close(to_client[1]);
    throw MariaDbError(std::string("pipe: ") + std::strerror(error));
  }
  // A write to a client that has ended must fail with EPIPE instead of ending the test binary.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // Ends with the test binary, also when that is killed outright.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would come; a changed parent id shows
    // that case.
    if (::getppid() != parent) ::_exit(126);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(to_client[0], STDIN_FILENO);
    ::dup2(from_client[1], STDOUT_FILENO);
    ::dup2(from_client[1], STDERR_FILENO);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  // Saved at once, as the close calls below may overwrite errno.
  const int fork_error = errno;
  ::close(to_client[0]);
  ::close(from_client[1]);
  input_ = to_client[1];
  output_ = from_client[0];
  // The destructor does not run when the constructor throws, so the pipe ends are closed here.
  if (pid_ < 0) {
    pid_ = 0;
    Close();
    throw MariaDbError(std::string("fork: ") + std::strerror(fork_error));
  }
  // The first answer shows that the client runs and is connected.
  Run("");
}

SqlClient::~SqlClient() { Close(); }

// Resets each member it releases, so a second call, such as the destructor's after a failed Run,
// does nothing.
void SqlClient::Close() noexcept {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  if (output_ >= 0) ::close(output_);
  output_ = -1;
  if (pid_ > 0) {
    // Without its input the client ends by itself; a client that hangs is killed.
    int status = 0;
    // Up to 1000 waits of 10 ms, about 10 s in all.
    for (int waited = 0; waited < 1000; ++waited) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) {
        pid_ = 0;
        return;
      }
      ::usleep(10000);
    }
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
  }
}

std::string SqlClient::Run(const std::string& sql) {
  if (input_ < 0) throw MariaDbError("the SQL client has ended");
  const std::string mark = "zel-client-mark-" + std::to_string(++marks_);
  // The line feed before SELECT keeps a trailing "-- comment" in the SQL from swallowing the mark.
  const std::string text = sql + "\nSELECT '" + mark + "';\n";
  // A write may take only part of the text; the loop continues from there.
  for (size_t sent = 0; sent < text.size();) {
    const ssize_t n = ::write(input_, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      Close();
      throw MariaDbError(std::string("the SQL client took no more input: ") + std::strerror(error));
    }
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  const std::string end = mark + "\n";
  const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  while (answer.size() < end.size() ||
         answer.compare(answer.size() - end.size(), end.size(), end) != 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      Close();
      throw MariaDbError("no answer of the SQL client within 120 s to:\n" + sql + "\n" + answer);
    }
    pollfd ready{output_, POLLIN, 0};
    // Waits at most one second at a time, then checks the deadline again.
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (polled < 0 && errno != EINTR) {
      const int error = errno;
      Close();
      throw MariaDbError(std::string("poll: ") + std::strerror(error));
    }
    if (polled <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Close();
      throw MariaDbError("the SQL client ended at:\n" + sql + "\n" + answer);
    }
    answer.append(buffer, static_cast<size_t>(n));
  }
  // Cuts off the mark: "1\tfirst\nzel-client-mark-2\n" becomes "1\tfirst\n".
  answer.resize(answer.size() - end.size());
  return answer;
}

}  // namespace zel_e2e
