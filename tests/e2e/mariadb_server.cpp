/*
 * Runs a throwaway MariaDB server as a child process and sends it SQL through the command-line
 * client. Start finds the programs, makes a temporary folder, fills the data folder, launches the
 * server on a free port and creates the account, in that order, as each step uses paths or state
 * set by the one before. The process number is the shared state: above zero it means a live child
 * that has not been reaped, and the code sets it back to zero once the child is gone. SQL goes in
 * as root over the Unix socket, while the account is checked over TCP.
 */
#include "e2e/mariadb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "e2e/emergency_cleanup.h"

namespace zel_e2e {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Small InnoDB files and buffers: the tests hold a few rows, and start-up stays quick.
const std::vector<std::string> kStorageOptions = {
    "--innodb-buffer-pool-size=16M",
    "--innodb-log-file-size=8M",
};

// A port on 127.0.0.1 that was free a moment ago (the kernel's choice for port 0).
int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw MariaDbError(std::string("no socket for a free port: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // Stays -1 unless both bind and getsockname succeed, so one test below covers either failure.
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // Saved before close, which may overwrite errno and so hide why bind or getsockname failed.
  int error = errno;
  ::close(fd);
  if (port <= 0)
    throw MariaDbError(std::string("no free port on 127.0.0.1: ") + std::strerror(error));
  return port;
}

bool CanConnectUnix(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the array, so the zeroed structure keeps its final null
  // byte. A longer path would be cut short, but Start has already refused such paths.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool CanConnectTcp(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // Connecting is the whole test: nothing is sent or read, so true means only that something
  // listens on the port.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// The first of the program names found (the MariaDB name, then the older MySQL one).
std::string RequireProgram(const std::vector<std::string>& names, const std::string& package) {
  // Earlier names win. When none is found, the error gives only the first name.
  for (const std::string& name : names) {
    std::string path = FindExecutable(name);
    if (!path.empty()) return path;
  }
  throw MariaDbError(names.front() + " not found on PATH nor in the sbin folders (package " +
                     package + ", installed by scripts/install-deps)");
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

MariaDbServer::~MariaDbServer() { Stop(); }

void MariaDbServer::Start() {
  // Checked outside the try block, because the handler below calls Stop and would end the server
  // that is already running.
  if (running()) throw MariaDbError("the MariaDB server is already running");
  try {
    install_db_ = RequireProgram({"mariadb-install-db", "mysql_install_db"}, "mariadb-server");
    mariadbd_ = RequireProgram({"mariadbd", "mysqld"}, "mariadb-server");
    client_ = RequireProgram({"mariadb", "mysql"}, "mariadb-client");
    root_ = std::make_unique<TempFolder>("zel-e2e-mariadb-");
    data_dir_ = root_->path() + "/data";
    socket_path_ = root_->path() + "/mariadb.sock";
    pid_file_ = root_->path() + "/mariadb.pid";
    log_file_ = root_->path() + "/mariadb.log";
    // The comparison is >= because the array must also hold the terminating null byte: with 108
    // bytes, a path of 107 characters is the longest accepted.
    if (socket_path_.size() >= sizeof(sockaddr_un::sun_path)) {
      throw MariaDbError("the socket path " + socket_path_ +
                         " is too long for a Unix socket; set TMPDIR to a shorter folder");
    }
    InstallDataFolder();
    Launch();
    CreateAccount();
  } catch (...) {
    // Ends the child, if there is one, and drops the folder with its log. An exception from Launch
    // already carries the log's last lines in its text, so they survive this.
    Stop();
    throw;
  }
}

void MariaDbServer::Stop() noexcept {
  if (pid_ > 0) {
    UnwatchChild(pid_);
    TerminateChild(pid_, seconds(30));
    pid_ = 0;
  }
  // Must come after the child has ended, since the server keeps its data, socket and log in this
  // folder.
  root_.reset();
}

std::string MariaDbServer::HostAndPort() const {
  return std::string(kHost) + ":" + std::to_string(port_);
}

void MariaDbServer::InstallDataFolder() {
  // The "normal" method gives root an empty password instead of tying it to the system user, which
  // is why ClientCommand can log in as root without one.
  std::vector<std::string> argv = {install_db_, "--no-defaults",
                                   "--auth-root-authentication-method=normal",
                                   "--datadir=" + data_dir_, "--skip-test-db",
                                   // Its bootstrap server's temporary tables would otherwise share
                                   // the system's temporary folder with other runs.
                                   "--tmpdir=" + root_->path()};
  // Started by the system's root, the server refuses to run unless this user is named explicitly.
  if (::geteuid() == 0) argv.push_back("--user=root");
  argv.insert(argv.end(), kStorageOptions.begin(), kStorageOptions.end());
  ProcessResult result = RunProcess(argv, "", seconds(120));
  if (!result.Succeeded()) {
    throw MariaDbError("mariadb-install-db failed (" + result.Describe() +
                       ") for the data folder " + data_dir_ + ":\n" + result.out + result.err);
  }
}

void MariaDbServer::Launch() {
  constexpr int kAttempts = 5;
  std::string why;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // The port was released again before mariadbd binds it, so another process can take it in
    // between. Each attempt therefore picks a new one.
    port_ = FreeLoopbackPort();
    std::vector<std::string> argv = {mariadbd_,
                                     "--no-defaults",
                                     "--datadir=" + data_dir_,
                                     "--socket=" + socket_path_,
                                     "--pid-file=" + pid_file_,
                                     "--log-error=" + log_file_,
                                     "--tmpdir=" + root_->path(),
                                     "--bind-address=" + std::string(kHost),
                                     "--port=" + std::to_string(port_),
                                     "--skip-name-resolve",
                                     "--character-set-server=utf8mb4",
                                     "--collation-server=utf8mb4_general_ci"};
    if (::geteuid() == 0) argv.push_back("--user=root");
    argv.insert(argv.end(), kStorageOptions.begin(), kStorageOptions.end());
    try {
      pid_ = SpawnBackground(argv, log_file_);
    } catch (const std::runtime_error& e) {
      throw MariaDbError(std::string("mariadbd could not be started: ") + e.what());
    }
    WatchChild(pid_);
    if (WaitUntilReady(why)) {
      // The database name is empty because CreateAccount has not run yet, and the client would
      // fail on a database that does not exist.
      version_ = Trimmed(Query("SELECT VERSION();", ""));
      return;
    }
    std::string log = LogTail();
    bool port_taken = log.find("Address already in use") != std::string::npos ||
                      log.find("Bind on TCP/IP port") != std::string::npos;
    // Only a taken port is worth another try. Any other cause, or the fifth failed attempt, ends
    // in the exception.
    if (!port_taken || attempt == kAttempts) {
      throw MariaDbError("mariadbd did not become ready on port " + std::to_string(port_) + ": " +
                         why + "; last lines of its log:\n" + log);
    }
  }
}

bool MariaDbServer::WaitUntilReady(std::string& why) {
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. Getting the PID back means the child
    // is now reaped, so the number must be cleared before Stop could signal an unrelated process
    // that has received it.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      UnwatchChild(pid_);
      pid_ = 0;
      why = WIFEXITED(status) ? "it exited with status " + std::to_string(WEXITSTATUS(status))
                              : "it was ended by signal " + std::to_string(WTERMSIG(status));
      return false;
    }
    // Both ways in are needed: the client uses the socket, the scripts use TCP.
    if (CanConnectUnix(socket_path_) && CanConnectTcp(port_)) return true;
    std::this_thread::sleep_for(milliseconds(25));
  }
  why = "it did not accept connections within 60 s";
  UnwatchChild(pid_);
  TerminateChild(pid_, seconds(10));
  pid_ = 0;
  return false;
}

void MariaDbServer::CreateAccount() {
  const std::string db = std::string("`") + kDatabase + "`";
  const std::string password = SqlLiteral(kPassword);
  std::string sql = "CREATE DATABASE " + db + ";\n";
  for (const char* host : {"127.0.0.1", "localhost"}) {
    const std::string account = SqlLiteral(kUser) + "@" + SqlLiteral(host);
    sql += "CREATE USER " + account + " IDENTIFIED BY " + password + ";\n";
    sql += "GRANT ALL PRIVILEGES ON " + db + ".* TO " + account + ";\n";
  }
  ProcessResult result = RunSql(sql, "");
  if (!result.Succeeded()) {
    throw MariaDbError("creating the database and the account failed (" + result.Describe() +
                       "): " + result.err);
  }
  // The account must take its password as given, over TCP as the scripts connect.
  ProcessResult login =
      RunProcess({client_, "--no-defaults", "--protocol=tcp", "--host=" + std::string(kHost),
                  "--port=" + std::to_string(port_), "--user=" + std::string(kUser),
                  "--password=" + std::string(kPassword), "--batch", "--skip-column-names",
                  "--execute=SELECT CURRENT_USER();", kDatabase},
                 "", seconds(60));
  if (!login.Succeeded()) {
    throw MariaDbError("the account " + std::string(kUser) + " cannot log in over TCP (" +
                       login.Describe() + "): " + login.err);
  }
}

ProcessResult MariaDbServer::RunSql(const std::string& sql, const std::string& database) const {
  return RunProcess(ClientCommand(database), sql, seconds(60));
}

std::vector<std::string> MariaDbServer::ClientCommand(const std::string& database) const {
  // The MariaDB programs accept --no-defaults only as the first option. It keeps the user's own
  // option files from changing the output or the login.
  std::vector<std::string> argv = {
      client_,       "--no-defaults", "--protocol=socket",   "--socket=" + socket_path_,
      "--user=root", "--batch",       "--skip-column-names", "--default-character-set=utf8mb4"};
  if (!database.empty()) argv.push_back(database);
  return argv;
}

std::string MariaDbServer::Query(const std::string& sql, const std::string& database) const {
  ProcessResult result = RunSql(sql, database);
  // A client killed at the 60 s limit has exit code -1, so it counts as failed here too.
  if (!result.Succeeded()) {
    throw MariaDbError("SQL failed (" + result.Describe() + "): " + Trimmed(result.err) +
                       "\nSQL: " + sql);
  }
  return result.out;
}

void MariaDbServer::ResetDatabase() const {
  const std::string db = std::string("`") + kDatabase + "`";
  // Dropping a database leaves the privileges granted on it in place, so the account can use the
  // new one without another GRANT.
  Query("DROP DATABASE IF EXISTS " + db + ";\nCREATE DATABASE " + db + ";", "");
}

std::string MariaDbServer::LogTail(size_t lines) const {
  std::ifstream in(log_file_);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string tail;
  // The size is compared first because an unsigned subtraction would wrap round on a short log.
  // With 20 lines and a limit of 15 the loop starts at index 5; with 10 lines it starts at 0.
  for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) {
    tail += all[i] + "\n";
  }
  return tail.empty() ? "(the log is empty or missing)\n" : tail;
}

// The password it's\secret becomes 'it\'s\\secret'. Going byte by byte is sound for UTF-8, whose
// multi-byte characters never contain either of these two bytes. The result relies on the server
// treating a backslash as an escape, which the SQL mode NO_BACKSLASH_ESCAPES would turn off.
std::string MariaDbServer::SqlLiteral(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') literal += '\\';
    literal += c;
  }
  return literal + "'";
}

}  // namespace zel_e2e
