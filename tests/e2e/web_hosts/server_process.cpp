/*
 * Runs a server program as a child of the test and reads what the kernel tells of it under /proc.
 * A start spawns the program, polls the caller's ready check against a deadline and then notes the
 * CPU time spent; a failed start ends with an exception that carries the logs. pid_ is the one
 * mark of a running server: it is set by the spawn and goes back to 0 when the child has been
 * stopped or found ended. The worker list, the CPU time and the connection lookup are read afresh
 * from /proc at each call, so a process may end between two reads and then counts as absent. The
 * free functions give the ports, programs, account and uploaded files that such servers need.
 */
#include "e2e/web_hosts/server_process.h"

#include <arpa/inet.h>
#include <glob.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "e2e/emergency_cleanup.h"
#include "e2e/process_runner.h"

namespace zel_e2e {

namespace fs = std::filesystem;

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Cuts by bytes, so the kept part may begin in the middle of a line: 5000 bytes give "..." and the
// last 4000.
std::string Tail(const std::string& text, size_t bytes = 4000) {
  return text.size() <= bytes ? text : "..." + text.substr(text.size() - bytes);
}

// The fields of /proc/PID/stat after the command's name: [0] is the state (field 3), so field
// N of proc(5) is [N - 3]. Empty when the process is gone.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string stat = FileText("/proc/" + std::to_string(pid) + "/stat");
  // The name stands in parentheses and may hold spaces or a ")" itself, so the last ")" is the one
  // that ends it.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream rest(stat.substr(name_end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// `field` is the number in proc(5), from 3 up: field 14 reads fields[11]. A process that is gone
// has no fields and gives 0, so sums over processes need no check of their own.
long long StatNumber(const std::vector<std::string>& fields, size_t field) {
  return fields.size() > field - 3 ? std::stoll(fields[field - 3]) : 0;
}

}  // namespace

// Binds to port 0 and asks the kernel which port it chose. The socket is closed before the return,
// so nothing reserves the port: a caller must be ready to find it taken and try again, as
// WebHost::Start does.
int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("no socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // Kept before close(), which may change errno.
  const int error = errno;
  ::close(fd);
  if (port <= 0) throw std::runtime_error(std::string("no free port: ") + std::strerror(error));
  return port;
}

bool CanConnectTcp(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // The kernel completes the connection as soon as a socket listens there; the server need not
  // have accepted it yet.
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool CanConnectUnix(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed above, so copying at most one byte less than the array holds leaves the
  // ending null in place.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// The names are tried in order before any pattern. `names` and `candidates` must not both be
// empty, as the error message takes its first word from one of them.
std::string RequireProgram(const std::vector<std::string>& names,
                           const std::vector<std::string>& candidates, const std::string& package) {
  for (const std::string& name : names) {
    std::string path = FindExecutable(name);
    if (!path.empty()) return path;
  }
  for (const std::string& pattern : candidates) {
    glob_t found{};
    std::string path;
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
      // glob sorts its matches, so the last is the highest by name: of php-fpm7.4 and php-fpm8.2
      // it takes php-fpm8.2. The text is copied before globfree releases the list.
      path = found.gl_pathv[found.gl_pathc - 1];
    }
    ::globfree(&found);
    if (!path.empty()) return path;
  }
  throw std::runtime_error((names.empty() ? candidates.front() : names.front()) +
                           " not found (package " + package +
                           ", installed by scripts/install-deps webhosts)");
}

// Goes by the effective user: without root the result keeps needed = false and empty names, since
// such a process could not hand its workers to another account anyway.
WorkerAccount UnprivilegedAccount() {
  WorkerAccount account;
  if (::geteuid() != 0) return account;
  account.needed = true;
  const passwd* user = ::getpwnam("nobody");
  if (user == nullptr) throw std::runtime_error("running as root, but there is no user nobody");
  // Copied into a string at once, as the record belongs to the C library and a later lookup may
  // overwrite it.
  account.user = user->pw_name;
  const group* group = ::getgrgid(user->pw_gid);
  if (group == nullptr) throw std::runtime_error("the group of the user nobody has no name");
  account.group = group->gr_name;
  return account;
}

ServerProcess::ServerProcess(std::string name, std::string log_path)
    : name_(std::move(name)), log_path_(std::move(log_path)) {}

ServerProcess::~ServerProcess() { Stop(); }

// On success pid_ stays set until Stop; on both failures raised in the loop it is 0 again, so the
// same object can be started once more. If `ready` itself throws, the child keeps running until
// Stop or the destructor.
void ServerProcess::Start(const std::vector<std::string>& argv, const std::function<bool()>& ready,
                          const std::vector<std::string>& more_logs) {
  if (running()) throw std::runtime_error(name_ + " is already running");
  // In a process group of its own: Apache's prefork ends its workers by signalling its whole
  // group, which would otherwise hold the test too. (setsid runs the program in its own place,
  // as the child is no group leader.)
  std::vector<std::string> command = argv;
  // Looked up once for all servers of the test process. Without setsid the program is started
  // directly, in whatever group the spawn gives it.
  static const std::string setsid = FindExecutable("setsid");
  if (!setsid.empty()) command.insert(command.begin(), setsid);
  pid_ = SpawnBackground(command, log_path_);
  WatchChild(pid_);
  // Read at the moment of failure, so the message holds what the program wrote up to then.
  auto logs = [&] {
    std::string text = "\n" + name_ + "'s output:\n" + Tail(Log());
    for (const std::string& path : more_logs) text += "\n" + path + ":\n" + Tail(FileText(path));
    return text;
  };
  // The steady clock does not jump when the system's time is set, so the limit stays 30 s.
  const auto deadline = std::chrono::steady_clock::now() + seconds(30);
  while (!ready()) {
    int status = 0;
    // WNOHANG gives 0 while the child runs and its PID once it has ended. That call also reaps the
    // child, so pid_ must be cleared: the kernel may give the number to another process, which a
    // later Stop would then signal.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      UnwatchChild(pid_);
      pid_ = 0;
      throw std::runtime_error(name_ + " ended at its start" + logs());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // Taken before Stop, so that the text shows the state at the deadline and not the messages
      // of the shutdown.
      const std::string text = logs();
      Stop();
      throw std::runtime_error(name_ + " did not get ready within 30 s" + text);
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  // Measured right after `ready` came true, with the workers started by then included.
  start_cpu_ = CpuTime();
}

// Does nothing when no child is held, so the destructor may call it after an explicit Stop or a
// failed start.
void ServerProcess::Stop() noexcept {
  if (pid_ <= 0) return;
  UnwatchChild(pid_);
  TerminateChild(pid_, seconds(10));
  pid_ = 0;
}

// Goes through the numeric folders of /proc and keeps those whose parent (field 4) is the server.
// These are direct children: a process started by a worker is not listed. If /proc cannot be
// opened, the list is empty.
std::vector<pid_t> ServerProcess::Workers() const {
  std::vector<pid_t> workers;
  if (pid_ <= 0) return workers;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    const std::vector<std::string> fields = StatFields(pid);
    // A zombie (state Z) has ended: it holds nothing and runs no more.
    if (!fields.empty() && fields[0] != "Z" && StatNumber(fields, 4) == pid_) {
      workers.push_back(pid);
    }
  }
  return workers;
}

std::chrono::milliseconds ServerProcess::CpuTime() const {
  if (pid_ <= 0) return milliseconds(0);
  // Each living process's time on the CPU in nanoseconds (/proc/PID/schedstat), else its user
  // and system time in clock ticks; and the ticks of the children that the server has reaped.
  const long long tick_ns = 1000000000LL / ::sysconf(_SC_CLK_TCK);
  auto own_ns = [tick_ns](pid_t pid) {
    std::istringstream schedstat(FileText("/proc/" + std::to_string(pid) + "/schedstat"));
    long long ns = -1;
    if (schedstat >> ns && ns >= 0) return ns;
    const std::vector<std::string> fields = StatFields(pid);
    // Fields 14 and 15 are user and system time: 3 and 2 ticks at 100 per second make 50 ms.
    return (StatNumber(fields, 14) + StatNumber(fields, 15)) * tick_ns;
  };
  const std::vector<std::string> own = StatFields(pid_);
  // Fields 16 and 17 hold the time of children already waited for. The kernel adds a child there
  // when it is reaped, so workers that have ended still count and the living ones, added below,
  // are not counted twice.
  long long ns = own_ns(pid_) + (StatNumber(own, 16) + StatNumber(own, 17)) * tick_ns;
  for (pid_t worker : Workers()) ns += own_ns(worker);
  // The cast drops the fraction: 1,999,999 ns become 1 ms.
  return std::chrono::duration_cast<milliseconds>(std::chrono::nanoseconds(ns));
}

std::string ServerProcess::Log() const { return FileText(log_path_); }

// Works in two steps: the TCP table gives the inodes of the sockets with this local end, then the
// open descriptors of each PID are compared with them. When several processes share the socket
// after a fork, the first in the order of `pids` is returned.
pid_t ProcessHoldingConnection(const std::vector<pid_t>& pids, int local_port) {
  // /proc/net/tcp: "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode",
  // addresses as hexadecimal "0100007F:PORT" (the address in the host's byte order).
  std::istringstream table(FileText("/proc/net/tcp"));
  std::string line;
  // Skips the heading line.
  std::getline(table, line);
  char wanted[32];
  // The port is written as four uppercase digits, as in the table: 8080 becomes "0100007F:1F90".
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", local_port);
  std::vector<std::string> sockets;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    // Inode 0 marks an entry that no open socket stands behind, such as a connection in TIME_WAIT.
    // The text built here is what a descriptor's link in /proc/PID/fd reads.
    if (local == wanted && inode != "0") sockets.push_back("socket:[" + inode + "]");
  }
  for (pid_t pid : pids) {
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    // With the error code, a process that has ended or whose folder may not be read yields no
    // entries instead of an exception.
    for (const fs::directory_entry& fd : fs::directory_iterator(folder, error)) {
      std::error_code link_error;
      const std::string target = fs::read_symlink(fd.path(), link_error).string();
      for (const std::string& socket : sockets) {
        if (target == socket) return pid;
      }
    }
  }
  return 0;
}

// The modes are set explicitly after each step, because the umask narrows those of new folders and
// copy_file takes over the mode of the source. Files that exist only in `to` stay there.
void UploadFolder(const std::string& from, const std::string& to) {
  constexpr fs::perms kFolder = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
  constexpr fs::perms kFile = fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::others_read;
  fs::create_directories(to);
  fs::permissions(to, kFolder);
  // A folder is visited before its contents, so the target folder exists when its files are
  // copied.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = fs::path(to) / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      fs::permissions(target, kFolder);
    } else {
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
      fs::permissions(target, kFile);
    }
  }
}

}  // namespace zel_e2e
