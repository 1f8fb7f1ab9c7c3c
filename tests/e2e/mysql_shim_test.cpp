// The test-only mysql_* shim keeps the contract of the old functions that the scripts rely on:
// false on failure, the server's error text from mysql_error(), also after a failed connect,
// rows until false, and mysql_close() without argument closing the last link.
#include <gtest/gtest.h>

#include "e2e/e2e_test.h"

namespace zel_e2e {
namespace {

using MysqlShimTest = E2eTest;

// Runs one PHP script that prints each result as a labelled JSON value, then compares the whole
// output, so the order of the calls matters: several of them name no link and use the last one
// opened.
TEST_F(MysqlShimTest, FollowsTheOldFunctionsContract) {
  // The raw string hands PHP its backslashes untouched, and PHP's single quotes turn it\'s\\secret
  // into the password it's\secret. @PORT@ is still in the text given to RunScript.
  std::string script = R"php(<?php
function show($label, $value) { echo $label, ': ', json_encode($value), "\n"; }
show('bad connect', mysql_connect('127.0.0.1:@PORT@', 'zel_e2e_user', 'wrong'));
show('connect error', mysql_error());
$link = mysql_connect('127.0.0.1:@PORT@', 'zel_e2e_user', 'it\'s\\secret');
show('connected', $link !== false);
show('error after connect', mysql_error());
show('select missing', mysql_select_db('zel_e2e_missing'));
show('select error', mysql_error());
show('select', mysql_select_db('zel_e2e', $link));
show('bad query', mysql_query('SELEC 1'));
show('query error', mysql_error($link));
show('statement', mysql_query('CREATE TABLE t (a INT)'));
$result = mysql_query("SELECT 'x', NULL UNION ALL SELECT 'y', 2");
show('row 1', mysql_fetch_row($result));
show('row 2', mysql_fetch_row($result));
show('end', mysql_fetch_row($result));
show('free', mysql_free_result($result));
show('charset', mysql_fetch_row(mysql_query('SELECT @@character_set_connection'))[0]);
show('close', mysql_close());
show('query after close', mysql_query('SELECT 1'));
show('close again', mysql_close());
show('over socket', mysql_connect('localhost:@SOCKET@', 'zel_e2e_user', 'it\'s\\secret') !== false);
show('user', mysql_fetch_row(mysql_query('SELECT CURRENT_USER()'))[0]);
show('close socket link', mysql_close());
)php";
  const std::string placeholder = "@SOCKET@";
  // Fills in the one place where @SOCKET@ stands; a second one would stay as it is.
  script.replace(script.find(placeholder), placeholder.size(), server_->socket_path());

  ProcessResult run = RunScript(script, "shim_contract.php");
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  // JSON shows the types too: NULL comes as null and the number 2 as the string "2". The missing
  // database gives "Access denied" because the account has rights on its own database only.
  // CURRENT_USER() names the localhost account, which shows that the last link went over the
  // socket.
  EXPECT_EQ(
      run.out,
      "bad connect: false\n"
      "connect error: \"Access denied for user 'zel_e2e_user'@'127.0.0.1' (using password: YES)\"\n"
      "connected: true\n"
      "error after connect: \"\"\n"
      "select missing: false\n"
      "select error: \"Access denied for user 'zel_e2e_user'@'127.0.0.1' to database "
      "'zel_e2e_missing'\"\n"
      "select: true\n"
      "bad query: false\n"
      "query error: \"You have an error in your SQL syntax; check the manual that "
      "corresponds to your MariaDB server version for the right syntax to use near "
      "'SELEC 1' at line 1\"\n"
      "statement: true\n"
      "row 1: [\"x\",null]\n"
      "row 2: [\"y\",\"2\"]\n"
      "end: false\n"
      "free: true\n"
      "charset: \"utf8mb4\"\n"
      "close: true\n"
      "query after close: false\n"
      "close again: false\n"
      "over socket: true\n"
      "user: \"zel_e2e_user@localhost\"\n"
      "close socket link: true\n");
  // Looks from outside the script, to show that its CREATE TABLE reached the target database.
  EXPECT_EQ(Rows("SHOW TABLES;"), "t\n");
}

}  // namespace
}  // namespace zel_e2e
