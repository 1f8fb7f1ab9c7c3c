# The runner's PHP constants of the host-runner contract, generated at build time from
# runner_contract.h by a small program that includes the header and prints them (nothing parses
# the header): the file ${ZEL_RUNNER_CONTRACT_PHP}, made by the target zel_runner_contract_php.
# What puts the runner program together depends on both; the global property
# ZEL_RUNNER_CONTRACT_PHP gives the path to the tests.
set(ZEL_RUNNER_CONTRACT_PHP ${CMAKE_CURRENT_BINARY_DIR}/php/contract.php)
set_property(GLOBAL PROPERTY ZEL_RUNNER_CONTRACT_PHP ${ZEL_RUNNER_CONTRACT_PHP})

add_executable(zel_runner_contract_php_writer runner_contract_php.cpp)
target_include_directories(zel_runner_contract_php_writer PRIVATE
  ${PROJECT_BINARY_DIR}/host-include/runner)
target_compile_options(zel_runner_contract_php_writer PRIVATE ${ZEL_WARNINGS})

add_custom_command(OUTPUT ${ZEL_RUNNER_CONTRACT_PHP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/php
  COMMAND zel_runner_contract_php_writer ${ZEL_RUNNER_CONTRACT_PHP}
  DEPENDS zel_runner_contract_php_writer
  COMMENT "Writing the runner's contract constants php/contract.php"
  VERBATIM)
add_custom_target(zel_runner_contract_php ALL DEPENDS ${ZEL_RUNNER_CONTRACT_PHP})
