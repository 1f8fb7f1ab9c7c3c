/*
 * Renders an nginx configuration that hands .php requests to a FastCGI socket, runs nginx on it as
 * a child process and reads its logs back. Start must choose port_ before it calls Configuration,
 * which writes that port into the listen line; the readiness check then connects to the same port.
 * The log readers open files by the names that the configuration sets, so a renamed log has to
 * change in both places.
 */
#include "e2e/web_hosts/nginx_server.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel_e2e {

namespace {

// A file that cannot be opened gives an empty string, not an error, so the logs can be asked for
// before nginx has created them.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parameters of Debian's fastcgi_params and the script's file name.
constexpr const char* kFastCgiParams[][2] = {
    {"SCRIPT_FILENAME", "$document_root$fastcgi_script_name"},
    {"QUERY_STRING", "$query_string"},
    {"REQUEST_METHOD", "$request_method"},
    {"CONTENT_TYPE", "$content_type"},
    {"CONTENT_LENGTH", "$content_length"},
    {"SCRIPT_NAME", "$fastcgi_script_name"},
    {"REQUEST_URI", "$request_uri"},
    {"DOCUMENT_URI", "$document_uri"},
    {"DOCUMENT_ROOT", "$document_root"},
    {"SERVER_PROTOCOL", "$server_protocol"},
    {"REQUEST_SCHEME", "$scheme"},
    {"GATEWAY_INTERFACE", "CGI/1.1"},
    {"SERVER_SOFTWARE", "nginx/$nginx_version"},
    {"REMOTE_ADDR", "$remote_addr"},
    {"REMOTE_PORT", "$remote_port"},
    {"SERVER_ADDR", "$server_addr"},
    {"SERVER_PORT", "$server_port"},
    {"SERVER_NAME", "$server_name"},
    {"REDIRECT_STATUS", "200"},
};

}  // namespace

NginxServer::NginxServer(const std::string& folder, std::string document_root,
                         std::string fpm_socket)
    : program_(RequireProgram({"nginx"}, {}, "nginx")),
      folder_(folder),
      document_root_(std::move(document_root)),
      fpm_socket_(std::move(fpm_socket)),
      process_("nginx", folder + "/nginx.out") {}

std::string NginxServer::Configuration() const {
  const WorkerAccount account = UnprivilegedAccount();
  std::ostringstream conf;
  // With "daemon off" nginx stays the process that was started instead of forking away from it.
  conf << "# A web host's nginx: PHP by PHP-FPM\n"
       << "daemon off;\nworker_processes 1;\n";
  if (account.needed) conf << "user " << account.user << " " << account.group << ";\n";
  // $uri carries no query string and follows internal redirects: "/?a=1" answered by index.php is
  // logged as "GET /index.php 200".
  conf << "pid " << folder_ << "/nginx.pid;\n"
       << "error_log " << folder_ << "/error.log warn;\n"
       << "events { worker_connections 64; }\n"
       << "http {\n"
       << "  log_format requests '$request_method $uri $status';\n"
       << "  access_log " << folder_ << "/access.log requests;\n";
  // Without these lines nginx would use its built-in temporary folders, which an ordinary user
  // often cannot write to.
  for (const char* temp : {"client_body", "fastcgi", "proxy", "uwsgi", "scgi"}) {
    conf << "  " << temp << "_temp_path " << folder_ << "/" << temp << ";\n";
  }
  // gzip compresses text/html, always among gzip_types.
  conf << "  types { text/html html; }\n"
       << "  default_type application/octet-stream;\n"
       << "  gzip on;\n"
       << "  server {\n"
       << "    listen 127.0.0.1:" << port_ << ";\n"
       << "    root " << document_root_ << ";\n"
       << "    index index.html index.php;\n"
       << "    location ~ \\.php$ {\n";
  // nginx expands the $ names per request: with root /srv, "/shop/run.php" gives SCRIPT_FILENAME
  // /srv/shop/run.php.
  for (const auto& [name, value] : kFastCgiParams) {
    conf << "      fastcgi_param " << name << " " << value << ";\n";
  }
  conf << "      fastcgi_pass unix:" << fpm_socket_ << ";\n"
       << "    }\n  }\n}\n";
  return conf.str();
}

void NginxServer::Start() {
  const std::string conf_path = folder_ + "/nginx.conf";
  // Another process can take the port between the choice and nginx's bind, so each attempt picks a
  // new port and rewrites the file.
  for (int attempt = 1;; ++attempt) {
    port_ = FreeLoopbackPort();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // nginx reads it.
    std::ofstream(conf_path) << Configuration();
    try {
      // -e: the error log from the start on, not the system's; -p: paths relative to folder.
      process_.Start({program_, "-e", folder_ + "/error.log", "-p", folder_, "-c", conf_path},
                     [this] { return CanConnectTcp(port_); }, {folder_ + "/error.log"});
      return;
    } catch (const std::runtime_error& error) {
      const bool taken =
          std::string(error.what()).find("Address already in use") != std::string::npos;
      // Other failures are rethrown at once, a taken port on the third attempt.
      if (!taken || attempt == 3) throw;
    }
  }
}

std::string NginxServer::AccessLog() const { return FileText(folder_ + "/access.log"); }

std::string NginxServer::ErrorLog() const {
  return FileText(folder_ + "/error.log") + process_.Log();
}

}  // namespace zel_e2e
