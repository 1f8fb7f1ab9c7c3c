/*
 * Joins a fixed table of PHP source lines into one block of script text. The PHP defines its
 * functions only where mysql_connect is absent, and they share two globals: the link used when a
 * call passes none, and the last connect error. A successful connect sets the link and clears the
 * error, a failed one sets the error and leaves the link as it was, and closing the shared link
 * resets it to null. Calls that take a link or a result check its class first and catch Error, so
 * an unusable handle yields false or an empty string instead of ending the script.
 */
#include "script/mysqli_compat_block.h"

namespace zel {

namespace {

// One PHP line per entry; a tab indents.
constexpr const char16_t* kLines[] = {
    u"// PHP 7 and later have no mysql_* functions: define them over mysqli.",
    u"if (!function_exists('mysql_connect')) {",
    u"\tmysqli_report(MYSQLI_REPORT_OFF);",
    u"\t$GLOBALS['zelMysqlLink'] = null;",
    u"\t$GLOBALS['zelMysqlConnectError'] = null;",
    u"\tfunction zel_mysql_link($link) {",
    u"\t\treturn $link !== null ? $link : $GLOBALS['zelMysqlLink'];",
    u"\t}",
    u"\tfunction mysql_connect($server = '', $username = null, $password = null) {",
    u"\t\t$host = $server; $port = null; $socket = null;",
    u"\t\tif (preg_match('/^\\[([^\\]]*)\\](?::(\\d+))?$/', $server, $m)) {",
    u"\t\t\t$host = $m[1]; $port = isset($m[2]) ? (int) $m[2] : null;",
    u"\t\t} elseif (preg_match('/^([^:]*):(\\d+)$/', $server, $m)) {",
    u"\t\t\t$host = $m[1]; $port = (int) $m[2];",
    u"\t\t} elseif (preg_match('/^([^:]*):(\\/.*)$/', $server, $m)) {",
    u"\t\t\t$host = $m[1]; $socket = $m[2];",
    u"\t\t}",
    u"\t\tif ($host === '') $host = 'localhost';",
    u"\t\t$link = mysqli_init();",
    u"\t\tif ($link === false || !@mysqli_real_connect($link, $host, $username, $password, null, "
    u"$port, $socket)) {",
    u"\t\t\t$error = mysqli_connect_error();",
    u"\t\t\t$GLOBALS['zelMysqlConnectError'] = ($error === null || $error === '') ? 'Cannot "
    u"connect to '.$server : $error;",
    u"\t\t\treturn false;",
    u"\t\t}",
    u"\t\tmysqli_set_charset($link, 'utf8mb4');",
    u"\t\t$GLOBALS['zelMysqlConnectError'] = null;",
    u"\t\t$GLOBALS['zelMysqlLink'] = $link;",
    u"\t\treturn $link;",
    u"\t}",
    u"\tfunction mysql_select_db($database, $link = null) {",
    u"\t\t$link = zel_mysql_link($link);",
    u"\t\tif (!($link instanceof mysqli)) return false;",
    u"\t\ttry { return mysqli_select_db($link, $database); } catch (Error $e) { return false; }",
    u"\t}",
    u"\tfunction mysql_query($query, $link = null) {",
    u"\t\t$link = zel_mysql_link($link);",
    u"\t\tif (!($link instanceof mysqli)) return false;",
    u"\t\ttry { return mysqli_query($link, $query); } catch (Error $e) { return false; }",
    u"\t}",
    u"\tfunction mysql_error($link = null) {",
    u"\t\tif ($link === null && $GLOBALS['zelMysqlConnectError'] !== null) return "
    u"$GLOBALS['zelMysqlConnectError'];",
    u"\t\t$link = zel_mysql_link($link);",
    u"\t\tif (!($link instanceof mysqli)) return '';",
    u"\t\ttry { return mysqli_error($link); } catch (Error $e) { return ''; }",
    u"\t}",
    u"\tfunction mysql_fetch_row($result) {",
    u"\t\tif (!($result instanceof mysqli_result)) return false;",
    u"\t\ttry { $row = mysqli_fetch_row($result); } catch (Error $e) { return false; }",
    u"\t\treturn is_array($row) ? $row : false;",
    u"\t}",
    u"\tfunction mysql_free_result($result) {",
    u"\t\tif (!($result instanceof mysqli_result)) return false;",
    u"\t\ttry { mysqli_free_result($result); } catch (Error $e) { return false; }",
    u"\t\treturn true;",
    u"\t}",
    u"\tfunction mysql_close($link = null) {",
    u"\t\t$target = zel_mysql_link($link);",
    u"\t\tif (!($target instanceof mysqli)) return false;",
    u"\t\tif ($target === $GLOBALS['zelMysqlLink']) $GLOBALS['zelMysqlLink'] = null;",
    u"\t\ttry { return mysqli_close($target); } catch (Error $e) { return false; }",
    u"\t}",
    u"}",
    // PHP 8 removes a disabled function, and the script's set_time_limit would stop it; PHP 7
    // keeps a disabled one that only warns, which must not be declared again.
    u"if (PHP_VERSION_ID >= 80000 && !function_exists('set_time_limit')) {",
    u"\tfunction set_time_limit($seconds) { return false; }",
    u"}",
};

}  // namespace

// Entries go out in table order, which PHP depends on: the globals are set before any function
// reads them. `line_feed` must really break a line, because the first entry is a `//` comment and
// would otherwise swallow the rest of the block.
ZelString MysqliCompatBlock(const ZelString& line_feed) {
  ZelString block;
  for (const char16_t* line : kLines) {
    // An empty block stands for "first line", which holds because the first entry has text.
    // Entries A, B and C with "\r\n" give "A\r\nB\r\nC", so the caller must end the last line
    // itself.
    if (!block.empty()) block += line_feed;
    // Neighbouring literals in the table without a comma between them form one entry, so a PHP
    // line wrapped in the table still goes out as a single line.
    block += line;
  }
  return block;
}

}  // namespace zel
