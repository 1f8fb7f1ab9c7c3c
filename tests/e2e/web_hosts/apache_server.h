// Apache 2.4 as web hosts set it up, with a configuration of its own (none of the system's):
// either mpm_event passing PHP to PHP-FPM through mod_proxy_fcgi, or mpm_prefork with mod_php;
// mod_deflate compressing HTML, .htaccess files honoured, one access log line per request
// ("METHOD PATH STATUS"). Listens on 127.0.0.1 only; started as root, its workers run as the
// unprivileged account.
#pragma once

#include <string>

#include "e2e/web_hosts/server_process.h"

namespace zel_e2e {

class ApacheServer {
 public:
  // PHP through PHP-FPM's socket `fpm_socket`, or (empty) through mod_php with the php.ini in
  // `php_ini_folder`. Everything of the server lives in `folder` (which must exist). Finds
  // apache2 and the modules; throws std::runtime_error when they are missing.
  ApacheServer(const std::string& folder, std::string document_root, std::string fpm_socket,
               std::string php_ini_folder);
  ApacheServer(const ApacheServer&) = delete;
  ApacheServer& operator=(const ApacheServer&) = delete;

  // Writes the configuration and starts the server on a free port; returns when it takes
  // connections. Throws std::runtime_error with its logs when it does not start.
  void Start();
  void Stop() noexcept { process_.Stop(); }

  int port() const { return port_; }
  // The access log: one "METHOD PATH STATUS" line per request.
  std::string AccessLog() const;
  // The error log (with PHP's messages of mod_php and those that PHP-FPM passes on).
  std::string ErrorLog() const;
  const ServerProcess& process() const { return process_; }

 private:
  std::string Configuration() const;

  std::string program_;
  std::string modules_;
  std::string folder_;
  std::string document_root_;
  std::string fpm_socket_;
  std::string php_ini_folder_;
  int port_ = 0;
  ServerProcess process_;
};

}  // namespace zel_e2e
