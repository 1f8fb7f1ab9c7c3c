// A server program of the web-host tests (Apache, nginx, PHP-FPM) run in the foreground as a
// child of the test: started with its own configuration, waited for until it takes connections,
// stopped by its PID. Also what the tests need of its processes: the CPU time its start cost,
// its worker processes and which of them holds a given TCP connection.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zel_e2e {

// A port on 127.0.0.1 that was free a moment ago (the kernel's choice for port 0).
// Throws std::runtime_error when there is none.
int FreeLoopbackPort();
// Whether a connection to 127.0.0.1:`port` (or the Unix socket at `path`) succeeds now.
bool CanConnectTcp(int port);
bool CanConnectUnix(const std::string& path);

// The program `name` found on PATH or in the sbin folders; else the first file that exists of
// `candidates` (glob patterns, e.g. "/usr/sbin/php-fpm*"). Throws std::runtime_error naming the
// Debian package (installed by scripts/install-deps webhosts) when none is found.
std::string RequireProgram(const std::vector<std::string>& names,
                           const std::vector<std::string>& candidates, const std::string& package);

// The unprivileged account that servers started as root hand their workers to (Apache's
// User/Group, nginx's user, a PHP-FPM pool's user/group): "nobody" and its group.
struct WorkerAccount {
  bool needed = false;  // true when this process runs as root
  std::string user;
  std::string group;
};
// Throws std::runtime_error when running as root and the account does not exist.
WorkerAccount UnprivilegedAccount();

class ServerProcess {
 public:
  // `name` names the server in messages; its output goes to `log_path`.
  ServerProcess(std::string name, std::string log_path);
  // Stops the server if it still runs.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts argv (argv[0] a path) in a process group of its own and waits until `ready` is true
  // (asked every few milliseconds), for at most 30 s. Throws std::runtime_error with the tail of
  // the log and of `more_logs` when the program ends first or does not get ready. REQUIRES: not
  // running.
  void Start(const std::vector<std::string>& argv, const std::function<bool()>& ready,
             const std::vector<std::string>& more_logs = {});
  // SIGTERM, then SIGKILL after a grace time; the server's workers end with it. Never throws.
  void Stop() noexcept;
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The living processes that the server started (its workers), by their PID.
  std::vector<pid_t> Workers() const;
  // The CPU time (user and system) that the server and its workers used up to now.
  std::chrono::milliseconds CpuTime() const;
  // The CPU time that the last Start cost until the server was ready.
  std::chrono::milliseconds start_cpu() const { return start_cpu_; }
  // The log's text (what the program wrote on its outputs).
  std::string Log() const;

 private:
  std::string name_;
  std::string log_path_;
  pid_t pid_ = 0;
  std::chrono::milliseconds start_cpu_{0};
};

// The process among `pids` that holds the TCP socket whose local end is 127.0.0.1:`local_port`
// (a connection it opened); 0 when none does.
pid_t ProcessHoldingConnection(const std::vector<pid_t>& pids, int local_port);

// Copies the folder `from` into `to` (made when missing) as a person uploads files to a web
// host: every folder with mode 755 and every file with mode 644.
void UploadFolder(const std::string& from, const std::string& to);

}  // namespace zel_e2e
