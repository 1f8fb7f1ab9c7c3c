#include "host/converter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "frame/exception.h"
#include "host/atomic_output.h"
#include "host/host_error.h"
#include "host/interrupt_cleanup.h"
#include "host/sqlite_source.h"
#include "script/mysql_database_connection.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Reason(int error) { return std::strerror(error); }

// The library's error as the end of a sentence.
std::string LibraryReason(const CZelException& error) {
  std::string text = zel::ToUtf8(error.GetErrString());
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "error " + std::to_string(error.GetErrNumber()) : text;
}

// The connection settings of one run.
struct ZelScriptSettings {
  ZelString database;
  ZelString host;
  uint32_t port = 0;
  ZelString user;
  ZelString password;
  int line_feed_windows = 0;
  int backquotes = 1;
  int comments = 1;
};

// Opens the script of `connection` on the temporary file of `output` under the output's own
// file name, which the header shows (not the temporary name, nor a folder of this machine):
// while Create opens the file, a symbolic link of that name in a private folder beside the
// output points to the temporary file, and that folder is the working folder.
void OpenScript(CZelMySQLPHPDatabaseConnection& connection, const CZelAtomicOutput& output,
                const ZelScriptSettings& s, bool create_new) {
  namespace fs = std::filesystem;
  fs::path target(output.TargetPath());
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string name = target.filename().string();
  std::string templ = (folder / ("." + name + ".open-XXXXXX")).string();
  if (!::mkdtemp(templ.data())) {
    throw CZelHostError("No temporary folder can be made beside the output file " +
                        Quoted(output.TargetPath()) + ": " + Reason(errno) + ".");
  }
  std::string link = (fs::path(templ) / name).string();
  CZelInterruptCleanup folder_cleanup(templ, true);
  CZelInterruptCleanup link_cleanup(link);
  auto remove_folder = [&] {
    ::unlink(link.c_str());
    ::rmdir(templ.c_str());
  };
  std::string temp_absolute = fs::absolute(output.TempPath()).string();
  if (::symlink(temp_absolute.c_str(), link.c_str()) != 0) {
    int error = errno;
    remove_folder();
    throw CZelHostError("The output file " + Quoted(output.TargetPath()) +
                        " cannot be prepared: " + Reason(error) + ".");
  }
  int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0 || ::chdir(templ.c_str()) != 0) {
    int error = errno;
    if (here >= 0) ::close(here);
    remove_folder();
    throw CZelHostError("The output file " + Quoted(output.TargetPath()) +
                        " cannot be prepared: " + Reason(error) + ".");
  }
  std::string failure;
  try {
    connection.Create(zel::FromUtf8(name), s.database, s.host, s.port, s.user, s.password,
                      s.line_feed_windows, s.backquotes, s.comments, create_new ? 1 : 0);
  } catch (const CZelException& error) {
    failure = "The output file " + Quoted(output.TargetPath()) + " cannot be written: " +
              LibraryReason(error) + ".";
  }
  // Back to the working folder of the caller; without it no relative path would be right.
  if (::fchdir(here) != 0) {
    ::close(here);
    remove_folder();
    throw CZelHostError("The working folder cannot be entered again: " + Reason(errno) + ".");
  }
  ::close(here);
  remove_folder();
  if (!failure.empty()) throw CZelHostError(failure);
}

// Writes one statement of the session set-up or its end.
void WriteSessionStatement(CZelMySQLPHPDatabaseConnection& connection, const ZelString& sql) {
  connection.WriteQuery(sql, u"", 0);
}

// The character set of the connection: the script's text is UTF-8, so a UTF-8 character set
// of the tables is also the connection's, and any other one gets utf8mb4, from which the
// server converts into the tables' character set.
std::string ConnectionCharset(const std::string& table_charset) {
  std::string lower;
  for (char c : table_charset) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "utf8mb4" || lower == "utf8" || lower == "utf8mb3") return lower;
  return "utf8mb4";
}

}  // namespace

ZelConversionSummary ConvertDatabase(const ZelConvertOptions& options, CZelProgress& progress,
                                     const std::string& key_path) {
  (void)key_path;
  const double started = CZelProgress::SteadyClock()();
  ZelConversionSummary summary;
  summary.output = options.output;

  CZelSQLiteSource source(options.source);

  ZelScriptSettings settings;
  settings.database = zel::FromUtf8(options.database);
  settings.host = zel::FromUtf8(options.host);
  settings.port = static_cast<uint32_t>(options.port);
  settings.user = zel::FromUtf8(options.user);
  settings.password = zel::FromUtf8(options.password);
  settings.line_feed_windows = options.crlf ? 1 : 0;
  settings.backquotes = options.no_backquotes ? 0 : 1;
  settings.comments = options.no_comments ? 0 : 1;

  bool append = options.append && std::filesystem::exists(options.output);
  CZelAtomicOutput output(options.output, append);
  CZelInterruptCleanup output_cleanup(output.TempPath());
  {
    CZelMySQLPHPDatabaseConnection connection;
    connection.SetMysqliCompat(options.legacy_php ? 0 : 1);
    OpenScript(connection, output, settings, !append);
    try {
      if (options.drop_database) connection.DeleteDB(settings.database, 0);
      connection.NewDB(settings.database);
      connection.WriteLine(u"");
      WriteSessionStatement(connection,
                            u"SET NAMES " + zel::FromUtf8(ConnectionCharset(options.charset)) + u";");
      WriteSessionStatement(connection, u"SET FOREIGN_KEY_CHECKS = 0;");
      WriteSessionStatement(
          connection,
          u"SET SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(CONCAT(',', @@SESSION.sql_mode, "
          u"','), ',NO_BACKSLASH_ESCAPES,', ','));");
      connection.WriteLine(u"");
      WriteSessionStatement(connection, u"SET FOREIGN_KEY_CHECKS = 1;");
      connection.CloseFile();
    } catch (const CZelException& error) {
      throw CZelHostError("The output file " + Quoted(options.output) + " cannot be written: " +
                          LibraryReason(error) + ".");
    }
  }
  summary.bytes = static_cast<int64_t>(std::filesystem::file_size(output.TempPath()));
  output.Commit();
  summary.seconds = CZelProgress::SteadyClock()() - started;
  summary.warnings = progress.Warnings();
  return summary;
}
