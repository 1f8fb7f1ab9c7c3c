/*
 * Runs PHP's built-in web server on a folder as a background child and learns its port from its
 * log. Start builds the command from the stored environment and settings, so changes to the
 * environment count from the next Start. The log outlives a stop and is removed by the destructor,
 * so it can hold the lines of several runs. As long as pid_ is above 0 there is a child to reap,
 * which Stop or Ended does.
 */
#include "e2e/php_web_server.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "e2e/emergency_cleanup.h"
#include "e2e/process_runner.h"

namespace zel_e2e {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kCrashVariable = "ZELMYSQLPHP_CRASH_AT";

std::string ReadFrom(const std::string& path, std::streamoff offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A log that does not exist yet counts as 0 bytes, as at the first start.
std::streamoff FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::streamoff>(size);
}

}  // namespace

const std::vector<std::string> PhpWebServer::kSharedHostSettings = {
    "memory_limit=128M", "max_execution_time=30", "output_buffering=4096",
    "display_errors=0",  "log_errors=1",          "error_reporting=-1"};

PhpWebServer::PhpWebServer(std::string document_root, std::vector<std::string> ini_settings)
    : php_(FindExecutable("php")),
      env_(FindExecutable("env")),
      document_root_(std::move(document_root)),
      ini_settings_(std::move(ini_settings)) {
  if (php_.empty()) {
    throw std::runtime_error(
        "php not found on PATH (package php-cli, installed by "
        "scripts/install-deps)");
  }
  if (env_.empty()) throw std::runtime_error("env not found on PATH");
  // The log sits beside the served folder, not in it.
  log_path_ = document_root_ + ".server.log";
}

PhpWebServer::~PhpWebServer() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove(log_path_, ignored);
}

void PhpWebServer::SetEnvironment(const std::string& name, const std::string& value) {
  if (value.empty()) {
    environment_.erase(name);
  } else {
    environment_[name] = value;
  }
}

void PhpWebServer::Start() {
  if (running()) throw std::runtime_error("the PHP web server is already running");
  // env starts php in its own place (same process), with the chosen variables and without the
  // fault injection of the test's own environment unless chosen.
  std::vector<std::string> argv = {env_, "-u", kCrashVariable};
  // The assignments follow -u, so a crash variable chosen through SetEnvironment is set again
  // after the inherited one is dropped.
  for (const auto& [name, value] : environment_) argv.push_back(name + "=" + value);
  argv.push_back(php_);
  // PHP lets the last -d for a name win, so the caller's settings come second and override the
  // shared ones.
  for (const std::vector<std::string>* settings :
       {&kSharedHostSettings, static_cast<const std::vector<std::string>*>(&ini_settings_)}) {
    for (const std::string& setting : *settings) {
      argv.push_back("-d");
      argv.push_back(setting);
    }
  }
  // Port 0: the kernel picks a free port, which the server names in its first line.
  for (const char* arg : {"-S", "127.0.0.1:0", "-t"}) argv.push_back(arg);
  argv.push_back(document_root_);

  // Taken before the launch, so that only this run's lines are searched. After a restart the old
  // "started" line would otherwise match at once and give the old port.
  const std::streamoff log_start = FileSize(log_path_);
  pid_ = SpawnBackground(argv, log_path_);
  WatchChild(pid_);
  static const std::regex started(R"(Development Server \(http://127\.0\.0\.1:([0-9]+)\) started)");
  const auto deadline = std::chrono::steady_clock::now() + seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch match;
    const std::string log = ReadFrom(log_path_, log_start);
    if (std::regex_search(log, match, started)) {
      port_ = std::stoi(match[1]);
      return;
    }
    // Ended has reaped the child and cleared pid_ by then, so nothing is left to stop before the
    // throw.
    if (Ended()) {
      throw std::runtime_error("the PHP web server ended at its start; its log:\n" + log);
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  const std::string log = ReadFrom(log_path_, log_start);
  Stop();
  throw std::runtime_error("the PHP web server did not start within 30 s; its log:\n" + log);
}

void PhpWebServer::Stop() noexcept {
  if (pid_ <= 0) return;
  UnwatchChild(pid_);
  TerminateChild(pid_, seconds(10));
  pid_ = 0;
}

// SIGKILL gives the server no chance to finish anything; Stop then does the reaping and clears
// pid_.
void PhpWebServer::Kill() noexcept {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  Stop();
}

// Start asks for port 0 again, so the port may differ afterwards and must be read anew.
void PhpWebServer::Restart() {
  Stop();
  Start();
}

// Asks without waiting. True comes once for each child, as pid_ is then cleared and later calls
// return false. `signal` gets 9 after a SIGKILL and 0 after a normal exit, and is left alone when
// the result is false.
bool PhpWebServer::Ended(int* signal) {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return false;
  UnwatchChild(pid_);
  pid_ = 0;
  if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return true;
}

std::string PhpWebServer::Log() const { return ReadFrom(log_path_, 0); }

// Picks PHP's own messages out of the request lines, over all runs in the log. A message of
// several lines, such as one with a stack trace, gives just the line with the PHP prefix.
std::vector<std::string> PhpWebServer::PhpMessages() const {
  static const std::regex message(
      R"(PHP (Warning|Notice|Deprecated|Fatal error|Parse error|Recoverable fatal error):)");
  std::vector<std::string> lines;
  std::istringstream log(Log());
  for (std::string line; std::getline(log, line);) {
    if (std::regex_search(line, message)) lines.push_back(line);
  }
  return lines;
}

}  // namespace zel_e2e
