// Base fixture of the end-to-end tests: each test starts with the target database empty and
// runs PHP scripts against the shared private server with the mysql_* shim prepended.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_environment.h"

namespace zel_e2e {

class E2eTest : public ::testing::Test {
 protected:
  // Fails the test (never skips it) when the shared server is not running; then empties the
  // target database.
  void SetUp() override;

  // The test-only mysql_* functions over mysqli.
  static std::string ShimPath();
  // The text of the data file tests/e2e/scripts/<name>, with its placeholders filled in.
  static std::string LoadScript(const std::string& name);
  // Fills the placeholders of a script: "@PORT@" becomes the server's port.
  static std::string Fill(const std::string& script);
  // A path for a script file of this run, in the PHP runner's temporary folder.
  static std::string ScriptPath(const std::string& file_name);
  // Runs a script text with the shim, after filling its placeholders.
  ProcessResult RunScript(const std::string& script, const std::string& file_name) const;
  // The canonical rows of a query on the target database (see MariaDbServer::RunSql).
  std::string Rows(const std::string& sql) const;

  MariaDbServer* server_ = nullptr;
};

}  // namespace zel_e2e
