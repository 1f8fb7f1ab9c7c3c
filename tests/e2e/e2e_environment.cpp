/*
 * Builds the PHP runner and then the database server once for the whole test run and hands them
 * out through static accessors. Both live in one function-local object, with the reason for a
 * failed set-up beside them. If PHP fails, the server is not started.
 */
#include "e2e/e2e_environment.h"

#include <iostream>

namespace zel_e2e {

namespace {

struct Shared {
  std::unique_ptr<MariaDbServer> server;
  std::unique_ptr<PhpRunner> php;
  std::string failure;
};

Shared& State() {
  static Shared state;
  return state;
}

}  // namespace

void E2eEnvironment::SetUp() {
  Shared& state = State();
  try {
    state.php = std::make_unique<PhpRunner>();
  } catch (const std::exception& e) {
    state.failure = std::string("PHP cannot be run: ") + e.what();
  }
  if (state.failure.empty()) {
    try {
      auto server = std::make_unique<MariaDbServer>();
      server->Start();
      // Stored only after Start returns, so server() never hands out one whose start threw.
      state.server = std::move(server);
    } catch (const std::exception& e) {
      state.failure = std::string("the private MariaDB server could not be started: ") + e.what();
    }
  }
  if (!state.failure.empty()) {
    // Non-fatal, so GoogleTest still goes on to the tests.
    ADD_FAILURE() << "End-to-end set-up failed: " << state.failure;
    return;
  }
  std::cout << "[ e2e      ] MariaDB " << state.server->version() << " on "
            << state.server->HostAndPort() << "; " << state.php->Version() << std::endl;
}

void E2eEnvironment::TearDown() {
  Shared& state = State();
  if (state.server) state.server->Stop();
  state.server.reset();
  state.php.reset();
}

MariaDbServer* E2eEnvironment::server() { return State().server.get(); }

const PhpRunner* E2eEnvironment::php() { return State().php.get(); }

const std::string& E2eEnvironment::failure() { return State().failure; }

}  // namespace zel_e2e
