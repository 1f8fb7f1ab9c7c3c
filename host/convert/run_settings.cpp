/*
 * Combines the command line with an optional project into one settings value. MergeSettings first
 * copies every option and, without a project, returns at once; otherwise the project's values
 * replace those not given explicitly. Problems with the database name and the tables' character
 * sets are collected and thrown together, so the password warning comes only from a merge that
 * succeeds. ConnectionCharset then derives the connection's character set from the merged one.
 */
#include "host/convert/run_settings.h"

#include <vector>

#include "host/base/ascii_case.h"
#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/mapping/character_set.h"
#include "host/mapping/mysql_names.h"
#include "mysqltypes/mysql_table_info.h"
#include "script/mysql_database_connection_info.h"

namespace {

// Once per run, where it is known: neither the password file nor the environment variable
// gave a password, and the project (if any) holds none either.
void WarnOfAMissingPassword(const ZelConvertOptions& o, const ZelRunSettings& s,
                            CZelConversionObserver& progress) {
  if (o.password_given || !s.password.empty()) return;
  progress.Warning(
      std::string("No password is given: neither --password-file nor the "
                  "environment variable ") +
      kPasswordVariable +
      (o.project.empty() ? std::string() : " nor the project file " + Quoted(o.project)) +
      " holds one, so the script connects to MySQL with an empty password.");
}

}  // namespace

ZelRunSettings MergeSettings(const ZelConvertOptions& o, const ZelProject* project,
                             CZelConversionObserver& progress) {
  // A value alone cannot tell a default from an option typed with that same value, so the recorded
  // names decide whether the project may replace it.
  auto given = [&o](const char* name) { return o.given.count(name) != 0; };
  ZelRunSettings s;
  s.database = zel::FromUtf8(o.database);
  s.host = zel::FromUtf8(o.host);
  s.port = static_cast<uint32_t>(o.port);
  s.user = zel::FromUtf8(o.user);
  s.password = zel::FromUtf8(o.password);
  s.line_feed_windows = o.crlf ? 1 : 0;
  s.backquotes = o.no_backquotes ? 0 : 1;
  s.comments = o.no_comments ? 0 : 1;
  s.charset = o.charset;
  if (!project) {
    WarnOfAMissingPassword(o, s, progress);
    return s;
  }

  // The values of a project file pass the checks of the command line's; each failing one is a
  // sentence naming the file, the object and the value.
  const std::string file = "In the project file " + Quoted(o.project) + ", ";
  std::vector<std::string> errors;
  // A non-null project must come with its connection set, and with its database when no charset is
  // given, as both are dereferenced untested.
  const CZelMySQLPHPDatabaseConnectionInfo& c = *project->connection;
  if (!given("database") && !c.GetDatabaseName().empty()) {
    std::string error = CheckMySQLName(zel::ToUtf8(c.GetDatabaseName()), "database", "");
    if (!error.empty()) {
      error[0] = AsciiLower(error[0]);
      errors.push_back(file + error);
    }
    // Also reached with a failing name, which never gets out because the collected errors are
    // thrown before the return.
    s.database = c.GetDatabaseName();
  }
  if (!given("host") && !c.GetHostName().empty()) s.host = c.GetHostName();
  // A port outside 1 to 65535 is passed over without an error: 70000 leaves the option's port in
  // place.
  if (!given("port") && c.GetHostPort() > 0 && c.GetHostPort() <= 65535) {
    s.port = static_cast<uint32_t>(c.GetHostPort());
  }
  // Unlike the host, an empty user or password in the project still replaces the option's value.
  if (!given("user")) s.user = c.GetUserName();
  if (!o.password_given) s.password = c.GetUserPass();
  if (!given("crlf")) s.line_feed_windows = c.GetLineFeedWindows() ? 1 : 0;
  if (!given("no-backquotes")) s.backquotes = c.GetVersionNew() ? 1 : 0;
  if (!given("no-comments")) s.comments = c.GetInsertComments() ? 1 : 0;

  // The tables are mapped for one character set: the project's, when its tables agree on one.
  if (!given("charset")) {
    std::string found;
    bool agree = true;
    for (const auto& table : project->database->Tables) {
      auto* mysql = dynamic_cast<const CZelMySQLPHPTableInfo*>(table.get());
      if (!mysql || mysql->GetCharSet().empty()) continue;
      std::string charset = zel::ToUtf8(mysql->GetCharSet());
      if (std::string problem = CharacterSetProblem(charset); !problem.empty()) {
        errors.push_back(file + "the table " + Quoted(table->GetSrcName()) +
                         " has the character set " + Quoted(charset) + ", which " + problem + ".");
        continue;
      }
      // The first valid character set is the measure, compared without regard to case: utf8mb4 and
      // UTF8MB4 agree, while a later latin1 clears agree for good.
      if (found.empty()) found = charset;
      agree = agree && EqualsAsciiNoCase(charset, found);
    }
    // An error in the database name also skips the choice and its warning, as the throw below ends
    // the merge anyway.
    if (!errors.empty()) {
      // reported below
    } else if (!found.empty() && agree) {
      s.charset = found;
    } else if (!found.empty()) {
      progress.Warning("The tables of the project file " + Quoted(o.project) +
                       " have different character sets; every table gets " + Quoted(s.charset) +
                       ".");
    }
  }
  if (!errors.empty()) throw CZelHostError(JoinLines(errors));
  WarnOfAMissingPassword(o, s, progress);
  return s;
}

std::string ConnectionCharset(const std::string& table_charset) {
  std::string lower = AsciiLower(table_charset);
  // The result is in lower case: UTF8 gives utf8, and latin1 gives utf8mb4.
  if (lower == "utf8mb4" || lower == "utf8" || lower == "utf8mb3") return lower;
  return "utf8mb4";
}
