// PHP's built-in web server (php -S) on 127.0.0.1 and a free port, serving one folder, with the
// php.ini settings and environment variables that a test chooses. The tests stop it, kill it
// (SIGKILL, as a web host does to a request that runs too long) and start it again; and the
// page being served may end the server itself (the runner's fault injection kills its own
// process), which Ended() notices.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace zel_e2e {

class PhpWebServer {
 public:
  // Serves `document_root`. `ini_settings` are "name=value" texts passed as -d options, after
  // those of kSharedHostSettings, so that they win. Finds php; throws std::runtime_error when it
  // is missing.
  PhpWebServer(std::string document_root, std::vector<std::string> ini_settings = {});
  // Stops the server if it still runs.
  ~PhpWebServer();
  PhpWebServer(const PhpWebServer&) = delete;
  PhpWebServer& operator=(const PhpWebServer&) = delete;

  // The settings of a typical shared host: memory_limit=128M, max_execution_time=30, output
  // buffered by 4096 bytes (php.ini-production's value), errors logged to the server's log and
  // not shown in the page.
  static const std::vector<std::string> kSharedHostSettings;

  // Sets (or with an empty value, removes) an environment variable of the server process; it
  // applies from the next Start. ZELMYSQLPHP_CRASH_AT of the test's own environment never
  // reaches the server unless set here.
  void SetEnvironment(const std::string& name, const std::string& value);

  // Starts the server on a free port and waits until it takes connections. Throws
  // std::runtime_error with the tail of its log when it does not start.
  // REQUIRES: not running.
  void Start();
  // SIGTERM, then SIGKILL after a grace time. Does nothing when not running. Never throws.
  void Stop() noexcept;
  // SIGKILL at once, as a web host ends a request that runs too long. Never throws.
  void Kill() noexcept;
  // Stop and Start.
  void Restart();
  // True when the server process has ended (it is reaped then); `signal`, when given, receives
  // the signal that ended it (0 for an exit). False while it runs or when it was never started.
  bool Ended(int* signal = nullptr);

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  const std::string& document_root() const { return document_root_; }
  // The server's log (its standard output and error: requests and PHP's messages), all starts.
  std::string Log() const;
  // The lines of the log in which PHP reports a warning, notice, deprecation or error.
  std::vector<std::string> PhpMessages() const;

 private:
  std::string php_;
  std::string env_;
  std::string document_root_;
  std::vector<std::string> ini_settings_;
  std::map<std::string, std::string> environment_;
  std::string log_path_;
  int port_ = 0;
  pid_t pid_ = 0;
};

}  // namespace zel_e2e
