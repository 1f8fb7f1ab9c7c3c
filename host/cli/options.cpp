#include "host/cli/options.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/base/sentence_text.h"
#include "host/mapping/mysql_names.h"

#ifndef ZEL_VERSION
#define ZEL_VERSION "0"
#endif

namespace {

constexpr char kProgram[] = "zelmysqlphp";


// A sentence for standard error: the program name, the text, a full stop.
std::string ErrorLine(std::string text) {
  if (!text.empty() && text.back() != '.') text += '.';
  return std::string(kProgram) + ": " + text + "\n";
}

ZelCommandLine Failure(const std::string& sentence) {
  ZelCommandLine result;
  result.exit_status = 2;
  result.standard_error = ErrorLine(sentence);
  return result;
}

// A word that goes into SQL unquoted (character set, engine): letters, digits and underscores.
bool IsPlainWord(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string VersionText() {
  return std::string(kProgram) + " " + ZEL_VERSION + " (SQLite " + sqlite3_libversion() + ")";
}

ZelCommandLine ParseCommandLine(int argc, const char* const* argv,
                                const ZelEnvironment& environment) {
  // Before anything else: a password given on the command line is visible to every user of
  // the machine (in the process list), so it is refused wherever it stands.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--password" || arg.starts_with("--password=")) {
      return Failure(
          "a password on the command line can be read by every user of the machine; put it in a "
          "file given with --password-file FILE or in the environment variable " +
          std::string(kPasswordVariable));
    }
  }

  ZelCommandLine result;
  ZelConvertOptions& o = result.options;
  CLI::App app("Converts a SQLite database into a PHP script that creates and fills the same "
               "database on a MySQL server. Upload the script to a web server that reaches the "
               "MySQL server and run it there.",
               kProgram);
  app.set_version_flag("--version", VersionText(), "Show the version and exit");
  app.require_subcommand(1, 1);
  CLI::App* convert = app.add_subcommand("convert", "Write the PHP script for SOURCE.db");
  convert->add_option("SOURCE", o.source, "The SQLite database to convert")
      ->required()
      ->check(CLI::ExistingFile);
  convert->add_option("-o,--output", o.output, "The PHP script to write (OUT.php)")->required();
  convert->add_option("--database", o.database,
                      "Name of the MySQL database (default: the source file's base name)");
  convert->add_option("--host", o.host, "MySQL server as seen from the web server")
      ->capture_default_str();
  convert->add_option("--port", o.port, "MySQL server port")
      ->capture_default_str()
      ->check(CLI::Range(1, 65535));
  convert->add_option("--user", o.user, "MySQL account");
  convert->add_option("--password-file", o.password_file,
                      std::string("File whose first line is the MySQL password (else the "
                                  "environment variable ") + kPasswordVariable + ")")
      ->check(CLI::ExistingFile);
  convert->add_flag("--crlf", o.crlf, "End the script's lines with CR LF");
  convert->add_flag("--no-backquotes", o.no_backquotes, "Write names without backquotes");
  convert->add_flag("--no-comments", o.no_comments, "Write no comments into the script");
  convert->add_flag("--drop-database", o.drop_database,
                    "Drop the database first (its data is lost on the server)");
  convert->add_flag("--append", o.append, "Append to an existing OUT.php instead of replacing it");
  convert->add_option("--tables", o.tables, "Convert only these tables (comma-separated)")
      ->delimiter(',');
  convert->add_flag("--no-data", o.no_data, "Write the structure only, no rows");
  convert->add_flag("--no-views", o.no_views, "Write no views");
  convert->add_option("--charset", o.charset, "Character set of the tables")->capture_default_str();
  convert->add_option("--engine", o.engine, "Storage engine of the tables")->capture_default_str();
  convert->add_option("--batch-rows", o.batch_rows, "Most rows in one multi-row INSERT")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{1}, int64_t{1000000000}));
  convert->add_option("--batch-bytes", o.batch_bytes, "Most bytes of one multi-row INSERT")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{1}, kMaxBatchBytes));
  convert->add_option("--max-packet", o.max_packet,
                      "The server's max_allowed_packet: a row whose INSERT is larger is an error")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{1024}, kMaxBatchBytes));
  convert->add_flag("--legacy-php", o.legacy_php, "Write a script for old PHP versions");
  convert->add_option("--project", o.project, "Take over the choices saved in this project file")
      ->check(CLI::ExistingFile);
  convert->add_option("--save-project", o.save_project, "Save this conversion's choices here");
  convert->add_flag("--quiet", o.quiet, "Show no progress, only warnings and errors");

  std::ostringstream out, err;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    result.exit_status = app.exit(e, out, err);
    result.standard_output = out.str();
    return result;
  } catch (const CLI::CallForAllHelp& e) {
    result.exit_status = app.exit(e, out, err);
    result.standard_output = out.str();
    return result;
  } catch (const CLI::CallForVersion&) {
    result.exit_status = 0;
    result.standard_output = VersionText() + "\n";
    return result;
  } catch (const CLI::ParseError& e) {
    return Failure(e.what());
  }

  for (const CLI::Option* option : convert->get_options()) {
    if (option->count() > 0 && !option->get_lnames().empty()) {
      result.options.given.insert(option->get_lnames().front());
    }
  }

  if (o.database.empty()) {
    o.database = std::filesystem::path(o.source).stem().string();
    if (o.database.empty()) {
      return Failure("no database name follows from the source file " + Quoted(o.source) +
                     "; give one with --database");
    }
  }
  std::string name_error = CheckMySQLName(o.database, "database", "");
  if (!name_error.empty()) return Failure(name_error);
  if (!IsPlainWord(o.charset)) {
    return Failure("the character set " + Quoted(o.charset) +
                   " is not a name of letters, digits and underscores");
  }
  if (!IsPlainWord(o.engine)) {
    return Failure("the engine " + Quoted(o.engine) +
                   " is not a name of letters, digits and underscores");
  }
  for (const auto& table : o.tables) {
    if (table.empty()) return Failure("the list of --tables holds an empty name");
  }

  if (!o.password_file.empty()) {
    std::ifstream in(o.password_file, std::ios::binary);
    if (!in) {
      return Failure("the password file " + Quoted(o.password_file) + " cannot be read: " +
                     std::strerror(errno));
    }
    std::getline(in, o.password);
    if (in.bad()) {
      return Failure("the password file " + Quoted(o.password_file) + " cannot be read");
    }
    if (!o.password.empty() && o.password.back() == '\r') o.password.pop_back();
    o.password_given = true;
    struct stat info {};
    if (stat(o.password_file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
      result.warnings.push_back("The password file " + Quoted(o.password_file) +
                                " can be read by other users; chmod 600 keeps it yours.");
    }
  } else if (auto value = environment(kPasswordVariable)) {
    o.password = *value;
    o.password_given = true;
  }
  result.run = true;
  return result;
}
