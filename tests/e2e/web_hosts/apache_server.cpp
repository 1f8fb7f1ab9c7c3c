/*
 * Runs an Apache for the tests under a configuration written from scratch into one folder. The
 * constructor resolves the binary and the module folder, and Start picks a port, writes the text
 * that Configuration builds from the members and launches the process. An empty fpm_socket_
 * selects mod_php everywhere, and any other value selects PHP-FPM. The logs are read back from the
 * same folder.
 */
#include "e2e/web_hosts/apache_server.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel_e2e {

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The module folder is derived from where mod_deflate.so is found:
// /usr/lib/apache2/modules/mod_deflate.so gives /usr/lib/apache2/modules.
ApacheServer::ApacheServer(const std::string& folder, std::string document_root,
                           std::string fpm_socket, std::string php_ini_folder)
    : program_(RequireProgram({"apache2", "httpd"}, {}, "apache2-bin")),
      modules_(std::filesystem::path(
                   RequireProgram({}, {"/usr/lib/apache2/modules/mod_deflate.so"}, "apache2-bin"))
                   .parent_path()
                   .string()),
      folder_(folder),
      document_root_(std::move(document_root)),
      fpm_socket_(std::move(fpm_socket)),
      php_ini_folder_(std::move(php_ini_folder)),
      process_("apache2", folder + "/apache2.out") {
  // Looked up here only so that a missing mod_php fails at construction; Configuration searches
  // again for the path.
  if (fpm_socket_.empty()) {
    // mod_php, which Debian builds for the prefork MPM only.
    RequireProgram({}, {modules_ + "/libphp*.so"}, "libapache2-mod-php");
  }
}

// Uses port_, so Start must choose the port first. Apache rejects a directive whose module is not
// loaded yet, so each LoadModule line has to come before the settings that depend on it.
std::string ApacheServer::Configuration() const {
  const WorkerAccount account = UnprivilegedAccount();
  const bool mod_php = fpm_socket_.empty();
  std::ostringstream conf;
  conf << "# A web host's Apache: PHP " << (mod_php ? "by mod_php" : "by PHP-FPM") << "\n"
       << "ServerRoot \"" << folder_ << "\"\n"
       << "ServerName 127.0.0.1\n"
       << "Listen 127.0.0.1:" << port_ << "\n"
       << "PidFile \"" << folder_ << "/apache2.pid\"\n"
       << "DefaultRuntimeDir \"" << folder_ << "\"\n"
       << "ErrorLog \"" << folder_ << "/error.log\"\n"
       << "LogLevel warn\n"
       << "LogFormat \"%m %U %>s\" requests\n"
       << "CustomLog \"" << folder_ << "/access.log\" requests\n";
  auto load = [&](const std::string& name, const std::string& file) {
    conf << "LoadModule " << name << " \"" << modules_ << "/" << file << "\"\n";
  };
  if (mod_php) {
    // Prefork serves one request per process, so ServerLimit 4 matches MaxRequestWorkers 4. The
    // event branch reaches its 8 as one process of 8 threads.
    load("mpm_prefork_module", "mod_mpm_prefork.so");
    conf << "StartServers 1\nMinSpareServers 1\nMaxSpareServers 2\nServerLimit 4\n"
         << "MaxRequestWorkers 4\n";
  } else {
    load("mpm_event_module", "mod_mpm_event.so");
    conf << "StartServers 1\nServerLimit 1\nThreadsPerChild 8\nMaxRequestWorkers 8\n"
         << "MinSpareThreads 1\nMaxSpareThreads 8\n";
  }
  for (const char* module : {"authz_core", "mime", "dir", "filter", "deflate"}) {
    load(std::string(module) + "_module", std::string("mod_") + module + ".so");
  }
  if (account.needed) conf << "User " << account.user << "\nGroup " << account.group << "\n";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Apache reads it through TypesConfig.
  std::ofstream(folder_ + "/mime.types") << "text/html html\n";
  conf << "TypesConfig \"" << folder_ << "/mime.types\"\n"
       << "DocumentRoot \"" << document_root_ << "\"\n"
       << "DirectoryIndex index.html index.php\n"
       << "<Directory />\n  Require all denied\n  AllowOverride None\n</Directory>\n"
       << "<Directory \"" << document_root_ << "\">\n  Require all granted\n"
       << "  AllowOverride All\n</Directory>\n";
  if (mod_php) {
    const std::string php = RequireProgram({}, {modules_ + "/libphp*.so"}, "libapache2-mod-php");
    conf << "LoadModule php_module \"" << php << "\"\n"
         << "PHPINIDir \"" << php_ini_folder_ << "\"\n"
         << "<FilesMatch \"\\.php$\">\n  SetHandler application/x-httpd-php\n</FilesMatch>\n";
  } else {
    // mod_proxy_fcgi builds on mod_proxy and must be loaded after it. In the handler, the part
    // before the bar is the socket that is connected to.
    load("proxy_module", "mod_proxy.so");
    load("proxy_fcgi_module", "mod_proxy_fcgi.so");
    conf << "<FilesMatch \"\\.php$\">\n  SetHandler \"proxy:unix:" << fpm_socket_
         << "|fcgi://localhost\"\n</FilesMatch>\n";
  }
  conf << "AddOutputFilterByType DEFLATE text/html\n";
  return conf.str();
}

void ApacheServer::Start() {
  const std::string conf_path = folder_ + "/apache2.conf";
  // Another process can take the free port before Apache binds it. That failure alone is retried,
  // with a new port and a rewritten configuration; the third failure, or one of another kind,
  // reaches the caller.
  for (int attempt = 1;; ++attempt) {
    port_ = FreeLoopbackPort();
    std::ofstream(conf_path) << Configuration();
    try {
      // FOREGROUND keeps Apache from detaching, so process_ holds the server itself and can stop
      // it.
      process_.Start({program_, "-f", conf_path, "-DFOREGROUND"},
                     [this] { return CanConnectTcp(port_); }, {folder_ + "/error.log"});
      return;
    } catch (const std::runtime_error& error) {
      const bool taken =
          std::string(error.what()).find("Address already in use") != std::string::npos;
      if (!taken || attempt == 3) throw;
    }
  }
}

std::string ApacheServer::AccessLog() const { return FileText(folder_ + "/access.log"); }

std::string ApacheServer::ErrorLog() const {
  return FileText(folder_ + "/error.log") + process_.Log();
}

}  // namespace zel_e2e
