/*
 * Sets up one kind of web host with PHP, chosen by a WebHostCase, and gives tests one interface to
 * it. The constructor makes the folders, the PHP settings and the server objects that the kind
 * needs; the other server pointers stay null, and the later methods go by which are set. Start
 * launches them, PHP-FPM before the web server that passes requests to it, and Stop ends them with
 * PHP-FPM last. Requests, messages and logs are read from the servers' own log files, so they
 * cover what has been written by the time of the call.
 */
#include "e2e/web_hosts/web_host.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "e2e/process_runner.h"
#include "e2e/web_hosts/apache_server.h"
#include "e2e/web_hosts/nginx_server.h"
#include "e2e/web_hosts/php_fpm.h"
#include "e2e/web_hosts/server_process.h"
#include "e2e/web_hosts/shared_host_php.h"

namespace zel_e2e {

namespace fs = std::filesystem;

namespace {

std::string Tail(const std::string& text, size_t bytes = 6000) {
  return text.size() <= bytes ? text : "..." + text.substr(text.size() - bytes);
}

// Returns its argument so that a folder can be made within a constructor's argument list. The mode
// is set separately, as the umask may take rights away from a new folder.
std::string MadeFolder(const std::string& path) {
  fs::create_directories(path);
  // Workers that run as the unprivileged account must reach the sockets and the site.
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return path;
}

// "METHOD PATH STATUS" lines (the format the configurations give the access logs).
void ReadAccessLog(const std::string& log, std::vector<ServedRequest>& requests) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    ServedRequest request;
    // A line with fewer than three fields, or whose third is no number, is skipped: "GET /shop/
    // 200" is kept, "GET /shop/" is not.
    if (fields >> request.method >> request.path >> request.status) requests.push_back(request);
  }
}

}  // namespace

// Built once at the first call, so the reference stays valid for the tests that hold it.
const std::vector<WebHostCase>& WebHostMatrix() {
  static const std::vector<WebHostCase> matrix = {
      {"apache_fpm", WebHostKind::kApacheFpm,
       "Apache 2.4 (mpm_event) + PHP-FPM through mod_proxy_fcgi, mod_deflate"},
      {"apache_mod_php", WebHostKind::kApacheModPhp,
       "Apache 2.4 (mpm_prefork) + mod_php, mod_deflate"},
      {"nginx_fpm", WebHostKind::kNginxFpm, "nginx + PHP-FPM, gzip, default FastCGI buffering"},
      {"nginx_fpm_forced_compression", WebHostKind::kNginxFpmForcedCompression,
       "nginx + PHP-FPM whose pool forces zlib.output_compression (php_admin_flag), "
       "error_reporting and set_error_handler disabled"},
      {"php_builtin", WebHostKind::kPhpBuiltIn, "PHP's built-in web server (php -S)"},
  };
  return matrix;
}

// The signature is GoogleTest's hook for showing a value, so that its messages name the host by
// its short name.
void PrintTo(const WebHostCase& host, std::ostream* out) { *out << host.name; }

WebHost::WebHost(const WebHostCase& host) : host_(host) {
  folder_ = std::make_unique<TempFolder>("zel-e2e-webhost-");
  // The top folder needs the open mode too, since the site and the servers' folders lie below it.
  MadeFolder(folder_->path());
  document_root_ = MadeFolder(folder_->path() + "/www");
  SharedHostPhp php;
  php.document_root = document_root_;
  const bool forced = host_.kind == WebHostKind::kNginxFpmForcedCompression;
  // Here the settings say Off while the pool, told by `forced`, turns compression on. ini_set
  // stays callable, but PHP does not let it change a value set by php_admin_flag, so a script
  // finds the function there and without effect.
  if (forced) {
    php.compression = false;
    php.ini_set_disabled = false;
    php.error_functions_disabled = true;
  }
  const std::vector<std::string> settings = SharedHostSettings(php);
  switch (host_.kind) {
    case WebHostKind::kApacheFpm:
      // Made first, because the web server's configuration needs its socket path.
      fpm_ = std::make_unique<PhpFpm>(MadeFolder(folder_->path() + "/fpm"), settings, false);
      apache_ = std::make_unique<ApacheServer>(MadeFolder(folder_->path() + "/apache"),
                                               document_root_, fpm_->socket_path(), "");
      break;
    case WebHostKind::kApacheModPhp: {
      const std::string ini_folder = MadeFolder(folder_->path() + "/php");
      // Written before ApacheServer is given the folder that holds it.
      std::ofstream(ini_folder + "/php.ini") << PhpIniText(settings);
      apache_ = std::make_unique<ApacheServer>(MadeFolder(folder_->path() + "/apache"),
                                               document_root_, "", ini_folder);
      break;
    }
    case WebHostKind::kNginxFpm:
    case WebHostKind::kNginxFpmForcedCompression:
      fpm_ = std::make_unique<PhpFpm>(MadeFolder(folder_->path() + "/fpm"), settings, forced);
      nginx_ = std::make_unique<NginxServer>(MadeFolder(folder_->path() + "/nginx"), document_root_,
                                             fpm_->socket_path());
      break;
    case WebHostKind::kPhpBuiltIn:
      // The settings built above are not used for this kind: Start puts them on the command line.
      php_ = std::make_unique<ServerProcess>("php -S", folder_->path() + "/php-server.log");
      break;
  }
}

WebHost::~WebHost() { Stop(); }

// If a server fails to start, the exception leaves the earlier ones running until Stop or the
// destructor, and start_cpu_ keeps its former value.
void WebHost::Start() {
  std::chrono::milliseconds cpu{0};
  if (fpm_) {
    fpm_->Start();
    cpu += fpm_->process().start_cpu();
  }
  if (apache_) {
    apache_->Start();
    cpu += apache_->process().start_cpu();
  }
  if (nginx_) {
    nginx_->Start();
    cpu += nginx_->process().start_cpu();
  }
  if (php_) {
    const std::string php = FindExecutable("php");
    if (php.empty()) throw std::runtime_error("php not found (package php-cli)");
    // The defaults are enough, as the one kind that departs from them runs with PHP-FPM.
    SharedHostPhp settings;
    settings.document_root = document_root_;
    std::vector<std::string> argv = {php};
    // Each setting is an argument of its own after "-d" and passes through no shell, so it needs
    // no quoting.
    for (const std::string& setting : SharedHostSettings(settings)) {
      argv.push_back("-d");
      argv.push_back(setting);
    }
    // Another process can take the port between FreeLoopbackPort and PHP's own bind, so each try
    // takes a new one. The third failure, or one with any other cause, goes to the caller.
    for (int attempt = 1;; ++attempt) {
      php_port_ = FreeLoopbackPort();
      std::vector<std::string> all = argv;
      for (const std::string& arg : {std::string("-S"), "127.0.0.1:" + std::to_string(php_port_),
                                     std::string("-t"), document_root_}) {
        all.push_back(arg);
      }
      try {
        php_->Start(all, [this] { return CanConnectTcp(php_port_); });
        break;
      } catch (const std::runtime_error& error) {
        // The exception's text includes the end of the server's log, which is where PHP's
        // complaint about the port is found.
        if (std::string(error.what()).find("Address already in use") == std::string::npos ||
            attempt == 3) {
          throw;
        }
      }
    }
    cpu += php_->start_cpu();
  }
  start_cpu_ = cpu;
}

// The web servers go first, so none of them is left passing requests to a PHP-FPM that has ended.
void WebHost::Stop() noexcept {
  if (apache_) apache_->Stop();
  if (nginx_) nginx_->Stop();
  if (php_) php_->Stop();
  if (fpm_) fpm_->Stop();
}

int WebHost::port() const {
  if (apache_) return apache_->port();
  if (nginx_) return nginx_->port();
  return php_port_;
}

// Returns the site's path in URLs: site "shop" is copied to www/shop and gives "/shop".
std::string WebHost::Upload(const std::string& folder, const std::string& site) const {
  UploadFolder(folder, document_root_ + "/" + site);
  return "/" + site;
}

std::vector<ServedRequest> WebHost::Requests() const {
  std::vector<ServedRequest> requests;
  if (apache_) ReadAccessLog(apache_->AccessLog(), requests);
  if (nginx_) ReadAccessLog(nginx_->AccessLog(), requests);
  // PHP's own server writes the status before the method, so the groups are put in another order.
  // The path ends at "?", which leaves the query out: "[200]: GET /site/shop.php?key=1" gives GET,
  // /site/shop.php, 200.
  if (php_) {
    // "[date] 127.0.0.1:40000 [200]: GET /site/shop.php?key=..."
    static const std::regex line(R"(\[([0-9]{3})\]: ([A-Z]+) ([^ ?\n]+))");
    const std::string log = php_->Log();
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
      requests.push_back(ServedRequest{(*it)[2], (*it)[3], std::stoi((*it)[1])});
    }
  }
  return requests;
}

// Which log gets PHP's messages depends on the kind of host, so the logs of all its servers are
// searched. A message that spans several lines is represented by the line with the "PHP ...:"
// mark.
std::vector<std::string> WebHost::PhpMessages() const {
  static const std::regex message(
      R"(PHP (Warning|Notice|Deprecated|Fatal error|Parse error|Recoverable fatal error):)");
  std::string logs;
  if (fpm_) logs += fpm_->Log();
  if (apache_) logs += apache_->ErrorLog();
  if (nginx_) logs += nginx_->ErrorLog();
  if (php_) logs += php_->Log();
  std::vector<std::string> lines;
  std::istringstream in(logs);
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, message)) lines.push_back(line);
  }
  return lines;
}

// Request logs are cut to 2000 bytes and the others to 6000, which keeps a failure message
// readable.
std::string WebHost::Logs() const {
  std::string text;
  if (fpm_) text += "--- PHP-FPM:\n" + Tail(fpm_->Log()) + "\n";
  if (apache_) {
    text += "--- Apache errors:\n" + Tail(apache_->ErrorLog()) + "\n--- Apache requests:\n" +
            Tail(apache_->AccessLog(), 2000) + "\n";
  }
  if (nginx_) {
    text += "--- nginx errors:\n" + Tail(nginx_->ErrorLog()) + "\n--- nginx requests:\n" +
            Tail(nginx_->AccessLog(), 2000) + "\n";
  }
  if (php_) text += "--- php -S:\n" + Tail(php_->Log()) + "\n";
  return text;
}

// PHP-FPM is asked first because with apache_fpm both pointers are set and PHP runs in the pool's
// workers. With mod_php it runs inside Apache's own workers. For PHP's built-in server the answer
// is 0.
pid_t WebHost::PhpWorkerHolding(int local_port) const {
  if (fpm_) return fpm_->WorkerHolding(local_port);
  if (apache_) return ProcessHoldingConnection(apache_->process().Workers(), local_port);
  return 0;
}

}  // namespace zel_e2e
