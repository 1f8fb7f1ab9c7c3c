# The runner on the servers of web hosts (Apache with PHP-FPM or mod_php, nginx with PHP-FPM,
# php -S), which the tests start themselves (package group webhosts of scripts/install-deps).
# Included by tests/e2e/CMakeLists.txt after e2e_tests and zel_e2e_group are defined: its
# tests are WebHost/WebHostTest.*/HOST, one CTest group per host, so that the hosts start at
# once, each in a run of its own.
set(zel_web_host_sources
  server_process.cpp
  shared_host_php.cpp
  php_fpm.cpp
  apache_server.cpp
  nginx_server.cpp
  web_host.cpp
  http_exchange.cpp
  web_driver.cpp
  runner_page.cpp
  web_host_test.cpp
  screenshots_test.cpp
)
list(TRANSFORM zel_web_host_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
target_sources(e2e_tests PRIVATE ${zel_web_host_sources})

foreach(host apache_fpm apache_mod_php nginx_fpm nginx_fpm_forced_compression php_builtin)
  zel_e2e_group(web_${host} 10 "WebHost/WebHostTest.*/${host}")
endforeach()
