// The end-to-end test binary: one private MariaDB server for all its tests.
#include <gtest/gtest.h>

#include "e2e/e2e_environment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new zel_e2e::E2eEnvironment);
  return RUN_ALL_TESTS();
}
