// The web hosts on which the runner is tried: the servers and PHP settings that cheap shared
// hosts have, each started by the test on 127.0.0.1 in a private folder of its own (its
// configuration, pids, logs, port and socket), serving a document root to which the test
// uploads a site with modes 644 and 755.
//
//   apache_fpm      Apache 2.4, mpm_event, PHP-FPM through mod_proxy_fcgi, mod_deflate
//   apache_mod_php  Apache 2.4, mpm_prefork, mod_php, mod_deflate
//   nginx_fpm       nginx, PHP-FPM, gzip, FastCGI buffering at its default
//   nginx_fpm_forced_compression
//                   the same with a pool that forces zlib.output_compression by php_admin_flag
//                   (php.ini leaves it off; ini_set exists but cannot undo it) and a php.ini
//                   that disables error_reporting and set_error_handler as well
//   php_builtin     PHP's built-in web server (php -S)
// Every one has the shared host's php.ini (shared_host_php.h): compression on (by php.ini or
// the pool), ini_set and set_time_limit disabled, open_basedir, 128M, 30 s.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/temp_folder.h"

namespace zel_e2e {

class ApacheServer;
class NginxServer;
class PhpFpm;
class ServerProcess;

enum class WebHostKind {
  kApacheFpm,
  kApacheModPhp,
  kNginxFpm,
  kNginxFpmForcedCompression,
  kPhpBuiltIn,
};

// One row of the matrix: its name (the tests' parameter name) and what it is, in words.
struct WebHostCase {
  const char* name;
  WebHostKind kind;
  const char* description;
};
// Every web host of the matrix.
const std::vector<WebHostCase>& WebHostMatrix();
// Prints the row's name (for GoogleTest's messages).
void PrintTo(const WebHostCase& host, std::ostream* out);

// One request as the server's access log has it.
struct ServedRequest {
  std::string method;
  std::string path;  // without the query
  int status = 0;
};

class WebHost {
 public:
  // Makes the private folder and finds the programs of `kind`; throws std::runtime_error naming
  // the missing package.
  explicit WebHost(const WebHostCase& host);
  // Stops the servers and removes the folder.
  ~WebHost();
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Starts the servers (PHP-FPM first, then the web server); throws std::runtime_error with
  // their logs when one does not start.
  void Start();
  void Stop() noexcept;

  const WebHostCase& host() const { return host_; }
  int port() const;
  const std::string& document_root() const { return document_root_; }
  // Whether PHP runs in worker processes of their own that a host may kill (PHP-FPM's workers,
  // Apache's with mod_php), apart from the server that takes the connections.
  bool has_php_workers() const { return fpm_ != nullptr || apache_ != nullptr; }

  // Uploads the files of `folder` into the document root's folder `site` (modes 644 and 755);
  // returns the site's path on the server, "/site".
  std::string Upload(const std::string& folder, const std::string& site) const;
  // The requests that the server has served so far, in order.
  std::vector<ServedRequest> Requests() const;
  // The lines of the logs in which PHP reports a warning, notice, deprecation or error.
  std::vector<std::string> PhpMessages() const;
  // Every log of the servers (the end of each), for failure messages.
  std::string Logs() const;
  // The PHP worker (see has_php_workers) that holds the TCP connection whose local end is
  // 127.0.0.1:`local_port` (e.g. the runner's connection to MariaDB); 0 when none.
  pid_t PhpWorkerHolding(int local_port) const;
  // The CPU time that starting the servers cost, until each took connections.
  std::chrono::milliseconds start_cpu() const { return start_cpu_; }

 private:
  WebHostCase host_;
  std::unique_ptr<TempFolder> folder_;
  std::string document_root_;
  std::unique_ptr<PhpFpm> fpm_;
  std::unique_ptr<ApacheServer> apache_;
  std::unique_ptr<NginxServer> nginx_;
  std::unique_ptr<ServerProcess> php_;  // php -S
  int php_port_ = 0;
  std::chrono::milliseconds start_cpu_{0};
};

}  // namespace zel_e2e
