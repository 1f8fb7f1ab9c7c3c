#include "host/convert/run_settings.h"

#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"
#include "mysqltypes/mysql_table_info.h"
#include "script/mysql_database_connection_info.h"

ZelRunSettings MergeSettings(const ZelConvertOptions& o, const ZelProject* project,
                             CZelConversionObserver& progress) {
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
  if (!project) return s;

  const CZelMySQLPHPDatabaseConnectionInfo& c = *project->connection;
  if (!given("database") && !c.GetDatabaseName().empty()) s.database = c.GetDatabaseName();
  if (!given("host") && !c.GetHostName().empty()) s.host = c.GetHostName();
  if (!given("port") && c.GetHostPort() > 0 && c.GetHostPort() <= 65535) {
    s.port = static_cast<uint32_t>(c.GetHostPort());
  }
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
      if (found.empty()) found = charset;
      agree = agree && EqualsAsciiNoCase(charset, found);
    }
    if (!found.empty() && agree) {
      s.charset = found;
    } else if (!found.empty()) {
      progress.Warning("The tables of the project file " + Quoted(o.project) +
                       " have different character sets; every table gets " + Quoted(s.charset) +
                       ".");
    }
  }
  return s;
}

std::string ConnectionCharset(const std::string& table_charset) {
  std::string lower = AsciiLower(table_charset);
  if (lower == "utf8mb4" || lower == "utf8" || lower == "utf8mb3") return lower;
  return "utf8mb4";
}
