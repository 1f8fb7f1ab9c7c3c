// The shared set-up of the end-to-end test binary: one private MariaDB server and one PHP
// runner, started once before the first test and stopped after the last.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/mariadb_server.h"
#include "e2e/php_runner.h"

namespace zel_e2e {

class E2eEnvironment : public ::testing::Environment {
 public:
  // Starts the server and finds PHP. A failure is reported once, as a test failure naming what
  // failed, and kept for the tests, which then fail too (see E2eTest).
  void SetUp() override;
  // Stops the server and removes its folder.
  void TearDown() override;

  // The running server, or null when it could not be started.
  static MariaDbServer* server();
  // The PHP runner, or null when PHP is missing.
  static const PhpRunner* php();
  // Why the set-up failed; empty when it succeeded.
  static const std::string& failure();
};

}  // namespace zel_e2e
