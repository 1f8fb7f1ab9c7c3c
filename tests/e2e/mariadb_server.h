// A private MariaDB server for the end-to-end tests: its own data folder in a fresh temporary
// folder, listening on 127.0.0.1 on a free port and on its own socket, run as the current user.
// It holds one target database and one account whose password needs escaping in PHP and SQL.
#pragma once

#include <sys/types.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/process_runner.h"
#include "e2e/temp_folder.h"

namespace zel_e2e {

// Why the server could not be started or a set-up step failed; the text names the step.
class MariaDbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MariaDbServer {
 public:
  // The target database and the account that the scripts use.
  static constexpr const char* kDatabase = "zel_e2e";
  static constexpr const char* kUser = "zel_e2e_user";
  // Holds an apostrophe and a backslash: it's\secret.
  static constexpr const char* kPassword = "it's\\secret";
  static constexpr const char* kHost = "127.0.0.1";

  MariaDbServer() = default;
  // Stops the server if it still runs.
  ~MariaDbServer();
  MariaDbServer(const MariaDbServer&) = delete;
  MariaDbServer& operator=(const MariaDbServer&) = delete;

  // Makes the data folder, starts the server, waits until it takes connections, and creates
  // the database and the account. Throws MariaDbError naming the step that failed (with the
  // tail of the server's log where it helps); nothing is left running or on disk then.
  // REQUIRES: not running.
  void Start();
  // Stops the server by its PID (SIGTERM, wait, then SIGKILL) and removes its temporary
  // folder. Does nothing when not running. Never throws.
  void Stop() noexcept;
  bool running() const { return pid_ > 0; }

  int port() const { return port_; }
  // "127.0.0.1:<port>", the server as a script's $hostName names it.
  std::string HostAndPort() const;
  const std::string& socket_path() const { return socket_path_; }
  // The server's version text (SELECT VERSION()).
  const std::string& version() const { return version_; }

  // Runs SQL (one or more statements) with the command-line client as root over the socket,
  // in `database` when not empty. Output is the canonical form: rows one per line ending in a
  // line feed, columns separated by tabs, no column names, NULL as "NULL", and tab, line feed
  // and backslash inside values escaped as \t, \n and \\.
  ProcessResult RunSql(const std::string& sql, const std::string& database = kDatabase) const;
  // The command line of the client that RunSql runs, reading its SQL from its standard input.
  std::vector<std::string> ClientCommand(const std::string& database = kDatabase) const;
  // RunSql, returning the canonical output. Throws MariaDbError with the client's error text
  // when the SQL fails.
  std::string Query(const std::string& sql, const std::string& database = kDatabase) const;
  // Drops and creates the target database, empty. Throws MariaDbError on failure.
  void ResetDatabase() const;
  // The last lines of the server's error log, for failure messages.
  std::string LogTail(size_t lines = 15) const;

  // Quotes text as an SQL string literal: between apostrophes, with backslashes and
  // apostrophes preceded by a backslash.
  static std::string SqlLiteral(const std::string& text);

 private:
  void InstallDataFolder();
  // Starts mariadbd on a free port, retrying when the port is taken meanwhile.
  void Launch();
  bool WaitUntilReady(std::string& why);
  void CreateAccount();

  std::unique_ptr<TempFolder> root_;
  std::string install_db_;
  std::string mariadbd_;
  std::string client_;
  std::string data_dir_;
  std::string socket_path_;
  std::string pid_file_;
  std::string log_file_;
  int port_ = 0;
  pid_t pid_ = 0;
  std::string version_;
};

}  // namespace zel_e2e
