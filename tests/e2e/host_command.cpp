/*
 * Prepares a run of the host program: a file with the account's password and the argument list
 * that names that file, so the password itself does not appear on the command line.
 */
#include "e2e/host_command.h"

#include <filesystem>
#include <fstream>

namespace zel_e2e {

void WritePasswordFile(const std::string& path) {
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the permissions are replaced.
  std::ofstream(path) << MariaDbServer::kPassword << "\n";
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

std::vector<std::string> HostConvertCommand(const std::string& source, const std::string& output,
                                            const MariaDbServer& server,
                                            const std::string& password_file) {
  // One element per argument, so paths with blanks need no quoting.
  return {ZEL_HOST_PROGRAM,
          "convert",
          source,
          "-o",
          output,
          "--database",
          MariaDbServer::kDatabase,
          "--host",
          MariaDbServer::kHost,
          "--port",
          std::to_string(server.port()),
          "--user",
          MariaDbServer::kUser,
          "--password-file",
          password_file};
}

}  // namespace zel_e2e
