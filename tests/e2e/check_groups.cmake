# Checks the groups of the end-to-end tests (tests/e2e/CMakeLists.txt): every test of e2e_tests
# is in exactly one group, and every group has tests. Run by the CTest test e2e_groups:
#   cmake -DE2E_TESTS=<e2e_tests> -DGROUPS=<file of "NAME FILTER" lines> -P check_groups.cmake
# The filters are matched by e2e_tests itself (--gtest_list_tests with --gtest_filter), so that
# this check and GoogleTest read them alike.

# The full names of the tests that `filter` selects, into `out`.
function(zel_list_tests filter out)
  execute_process(COMMAND "${E2E_TESTS}" --gtest_list_tests "--gtest_filter=${filter}"
    OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${E2E_TESTS} --gtest_list_tests failed (${status}):\n${text}${error}")
  endif()
  # Suite lines end with "."; test lines start with two spaces; either may end with a comment
  # naming the parameter ("  # GetParam() = ..."), which may hold any character.
  string(REGEX REPLACE "  # [^\n]*" "" text "${text}")
  string(REPLACE ";" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ ]+)$")
      list(APPEND names "${suite}${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ]+\\.)$")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

if(NOT E2E_TESTS OR NOT GROUPS)
  message(FATAL_ERROR "usage: cmake -DE2E_TESTS=<e2e_tests> -DGROUPS=<file> -P check_groups.cmake")
endif()
zel_list_tests("*" all)
list(LENGTH all total)
if(total EQUAL 0)
  message(FATAL_ERROR "${E2E_TESTS} lists no test")
endif()

file(STRINGS "${GROUPS}" groups)
set(problems "")
list(LENGTH groups group_count)
foreach(group IN LISTS groups)
  if(NOT group MATCHES "^([^ ]+) (.+)$")
    message(FATAL_ERROR "${GROUPS}: not a line \"NAME FILTER\": ${group}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  zel_list_tests("${CMAKE_MATCH_2}" tests)
  if(NOT tests)
    string(APPEND problems "the group ${name} has no test: its filter matches none\n")
  endif()
  foreach(test IN LISTS tests)
    if(DEFINED zel_group_${test})
      string(APPEND problems "${test} is in the groups ${zel_group_${test}} and ${name}\n")
    else()
      set(zel_group_${test} "${name}")
    endif()
  endforeach()
endforeach()
foreach(test IN LISTS all)
  if(NOT DEFINED zel_group_${test})
    string(APPEND problems "${test} is in no group\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "The groups of the end-to-end tests (tests/e2e/CMakeLists.txt) need "
    "fixing:\n${problems}")
endif()
message(STATUS "${total} end-to-end tests, each in one of ${group_count} groups")
