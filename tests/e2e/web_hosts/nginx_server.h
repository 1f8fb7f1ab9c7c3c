// nginx as web hosts set it up, with a configuration of its own (none of the system's): PHP
// passed to PHP-FPM's socket with FastCGI buffering at its default, gzip on for HTML, one
// access log line per request ("METHOD PATH STATUS"). Listens on 127.0.0.1 only; started as
// root, its worker runs as the unprivileged account.
#pragma once

#include <string>

#include "e2e/web_hosts/server_process.h"

namespace zel_e2e {

class NginxServer {
 public:
  // Everything of the server lives in `folder` (which must exist). Finds nginx; throws
  // std::runtime_error when it is missing.
  NginxServer(const std::string& folder, std::string document_root, std::string fpm_socket);
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Writes the configuration and starts the server on a free port; returns when it takes
  // connections. Throws std::runtime_error with its logs when it does not start.
  void Start();
  void Stop() noexcept { process_.Stop(); }

  int port() const { return port_; }
  // The access log: one "METHOD PATH STATUS" line per request.
  std::string AccessLog() const;
  // The error log (with what PHP-FPM passes on of PHP's messages).
  std::string ErrorLog() const;
  const ServerProcess& process() const { return process_; }

 private:
  std::string Configuration() const;

  std::string program_;
  std::string folder_;
  std::string document_root_;
  std::string fpm_socket_;
  int port_ = 0;
  ServerProcess process_;
};

}  // namespace zel_e2e
