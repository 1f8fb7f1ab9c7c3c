/*
 * Writes a php.ini and a configuration with one pool, then runs the PHP-FPM master on them in the
 * foreground. Both files must be written before the launch, whose arguments name them. The socket
 * path is shared by the listen setting and the readiness check, the log path by error_log and Log.
 */
#include "e2e/web_hosts/php_fpm.h"

#include <fstream>
#include <sstream>

#include "e2e/web_hosts/shared_host_php.h"

namespace zel_e2e {

// The socket lies in `folder`, and Linux limits a Unix socket's path to about 108 bytes, so the
// folder's path must stay short.
PhpFpm::PhpFpm(const std::string& folder, std::vector<std::string> ini, bool force_compression)
    : program_(RequireProgram({"php-fpm"}, {"/usr/sbin/php-fpm*"}, "php-fpm")),
      folder_(folder),
      ini_(std::move(ini)),
      force_compression_(force_compression),
      socket_path_(folder + "/php-fpm.sock"),
      log_path_(folder + "/php-fpm.log"),
      process_("php-fpm", folder + "/php-fpm.out") {}

void PhpFpm::Start() {
  const WorkerAccount account = UnprivilegedAccount();
  std::ofstream(folder_ + "/php.ini") << PhpIniText(ini_);
  std::ostringstream conf;
  conf << "[global]\n"
       << "pid = " << folder_ << "/php-fpm.pid\n"
       << "error_log = " << log_path_ << "\n"
       << "daemonize = no\n"
       << "\n[site]\n";
  // Under mode 0660 only the socket's owner and group may connect, so a root-started master has to
  // give it to the unprivileged account.
  if (account.needed) {
    conf << "user = " << account.user << "\ngroup = " << account.group << "\n"
         << "listen.owner = " << account.user << "\nlisten.group = " << account.group << "\n";
  }
  // On demand, as shared hosts run their pools: no worker until a request comes.
  conf << "listen = " << socket_path_ << "\n"
       << "listen.mode = 0660\n"
       << "pm = ondemand\n"
       << "pm.max_children = 4\n"
       << "pm.process_idle_timeout = 60s\n"
       << "catch_workers_output = yes\n"
       << "decorate_workers_output = no\n";
  if (force_compression_) conf << "php_admin_flag[zlib.output_compression] = on\n";
  std::ofstream(folder_ + "/php-fpm.conf") << conf.str();
  // -F: in the foreground, as the test's child; -c: this php.ini, not the system's (the
  // extensions still come from the system's conf.d folder).
  process_.Start({program_, "-F", "-c", folder_ + "/php.ini", "-y", folder_ + "/php-fpm.conf"},
                 [this] { return CanConnectUnix(socket_path_); }, {log_path_});
}

std::string PhpFpm::Log() const {
  std::ifstream in(log_path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str() + process_.Log();
}

// The workers are listed at the time of the call, so ask while the connection is still open.
pid_t PhpFpm::WorkerHolding(int local_port) const {
  return ProcessHoldingConnection(process_.Workers(), local_port);
}

}  // namespace zel_e2e
