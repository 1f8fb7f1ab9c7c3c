/*
 * Turns the oldest planned server versions into PHP code that asks the running server for its
 * version and ends the script if that does not suffice. PlannedText words the floors for the
 * reader, Php makes literals of them, and WriteServerCheck splices both into fixed lines.
 */
#include "host/convert/server_check_lines.h"

#include <string>
#include <vector>

#include "platform/text.h"
#include "script/script_quoting.h"

namespace {

// "MySQL 5.7.9 or later or MariaDB 10.2.2 or later", the servers planned for.
std::string PlannedText(const ZelServerFloor& floor) {
  std::string text;
  if (floor.mysql) text.append("MySQL ").append(floor.mysql->Text()).append(" or later");
  if (floor.mariadb) {
    // Only two floors need the joining word; a single one stands alone.
    if (!text.empty()) text.append(" or ");
    text.append("MariaDB ").append(floor.mariadb->Text()).append(" or later");
  }
  return text;
}

// A PHP single-quoted string of UTF-8 text.
ZelString Php(const std::string& text) {
  // The quotes are added here, so callers splice the result in as a complete PHP expression.
  ZelString quoted = u"'";
  quoted.append(zel::PhpString(zel::FromUtf8(text))).append(u"'");
  return quoted;
}

}  // namespace

void WriteServerCheck(CZelMySQLPHPDatabaseConnection& connection, const ZelServerFloor& floor) {
  // A missing floor still yields a valid literal, which the written test on $zelLeast refuses.
  const ZelString least_mysql = Php(floor.mysql ? floor.mysql->Text() : "");
  const ZelString least_mariadb = Php(floor.mariadb ? floor.mariadb->Text() : "");
  // Starts with a semicolon because the echo puts it right after the server's version.
  std::string text = "; this script was converted for ";
  text.append(PlannedText(floor))
      .append(": use such a server, or convert again with a --min-server that includes this one.");
  const ZelString sentence = Php(text);
  // The pattern skips a leading "5.5.5-": "5.5.5-10.1.9-MariaDB" is compared as 10.1.9, so a floor
  // of 10.2.2 stops it. A version that does not match stops the script too.
  const std::vector<ZelString> lines = {
      u"// Stop before the first change on a server older than the oldest planned for.",
      u"if ( !($zelResult = mysql_query('SELECT VERSION()')) ) {",
      u"\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');",
      u"\tmysql_close(); exit;",
      u"}",
      u"$zelRow = mysql_fetch_row($zelResult);",
      u"mysql_free_result($zelResult);",
      u"$zelMariaDB = stripos($zelRow[0], 'mariadb') !== false;",
      u"$zelLeast = $zelMariaDB ? " + least_mariadb + u" : " + least_mysql + u";",
      u"if (!preg_match('/^(?:5\\.5\\.5-)?([0-9]+\\.[0-9]+\\.[0-9]+)/', $zelRow[0], $zelMatch) ||",
      u"    $zelLeast === '' || version_compare($zelMatch[1], $zelLeast, '<')) {",
      u"\techo htmlspecialchars('The server runs '.($zelMariaDB ? 'MariaDB ' : 'MySQL ')"
      u".$zelRow[0]." +
          sentence + u", ENT_QUOTES, 'UTF-8').'<BR>';",
      u"\tmysql_close(); exit;",
      u"}",
      u"",
  };
  for (const ZelString& line : lines) connection.WriteLine(line);
}
