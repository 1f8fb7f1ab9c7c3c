// The command line of the host's conversion against the private server, and the password file
// that it reads the account's password from, shared by the tests that run the host.
#pragma once

#include <string>
#include <vector>

#include "e2e/mariadb_server.h"

namespace zel_e2e {

// Writes the private server's password into `path`, readable and writable by its owner only.
void WritePasswordFile(const std::string& path);

// `ZEL_HOST_PROGRAM convert SOURCE -o OUTPUT` for the private server's database and account,
// the password read from `password_file`. The caller appends the options of its own
// (--drop-database, --format, ...).
std::vector<std::string> HostConvertCommand(const std::string& source, const std::string& output,
                                            const MariaDbServer& server,
                                            const std::string& password_file);

}  // namespace zel_e2e
