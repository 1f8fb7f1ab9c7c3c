// PHP-FPM as web hosts run it: one master with one pool that serves a web server over a Unix
// socket, workers started on demand (as the unprivileged account when the test runs as root),
// php.ini of its own; optionally a pool that forces zlib.output_compression by
// php_admin_flag, which no ini_set can undo.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "e2e/web_hosts/server_process.h"

namespace zel_e2e {

class PhpFpm {
 public:
  // Everything in `folder` (which must exist): php-fpm.conf, php.ini (the `ini` settings),
  // the socket, the pid and the log. Finds php-fpm; throws std::runtime_error when missing.
  PhpFpm(const std::string& folder, std::vector<std::string> ini, bool force_compression);
  PhpFpm(const PhpFpm&) = delete;
  PhpFpm& operator=(const PhpFpm&) = delete;

  // Writes the configuration and starts the master; returns when the socket takes
  // connections. Throws std::runtime_error with the log when it does not start.
  void Start();
  void Stop() noexcept { process_.Stop(); }

  // The socket that the web server passes requests to.
  const std::string& socket_path() const { return socket_path_; }
  // The log of the master (the workers' output and PHP's messages caught from them).
  std::string Log() const;
  // The worker that holds the TCP connection whose local end is 127.0.0.1:`local_port`, 0 if
  // none.
  pid_t WorkerHolding(int local_port) const;
  const ServerProcess& process() const { return process_; }

 private:
  std::string program_;
  std::string folder_;
  std::vector<std::string> ini_;
  bool force_compression_;
  std::string socket_path_;
  std::string log_path_;
  ServerProcess process_;
};

}  // namespace zel_e2e
