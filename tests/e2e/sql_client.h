// The command-line client on the private server, kept running between the statements that a
// test sends it, so that its connection can hold a lock or an open transaction while the runner
// works and let go of it when the test says.
#pragma once

#include <sys/types.h>

#include <string>

#include "e2e/mariadb_server.h"

namespace zel_e2e {

class SqlClient {
 public:
  // Starts the client as root over the server's socket, in `database`. Throws MariaDbError when
  // it cannot be started.
  explicit SqlClient(const MariaDbServer& server,
                     const std::string& database = MariaDbServer::kDatabase);
  // Ends the client (its open transaction is rolled back) and waits for it.
  ~SqlClient();
  SqlClient(const SqlClient&) = delete;
  SqlClient& operator=(const SqlClient&) = delete;

  // Sends `sql` (statements ending in ";") and waits until the server has run them; returns
  // their output in the canonical form of MariaDbServer::RunSql. Throws MariaDbError when the
  // client ends meanwhile (on an error of the SQL, with the client's message) or gives no
  // answer within two minutes.
  std::string Run(const std::string& sql);

 private:
  void Close() noexcept;

  pid_t pid_ = 0;
  int input_ = -1;   // the client's standard input
  int output_ = -1;  // its standard output and error
  int marks_ = 0;    // the marks sent so far, one after each Run's statements
};

}  // namespace zel_e2e
