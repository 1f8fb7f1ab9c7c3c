#include "host/cli/options.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/base/sentence_text.h"
#include "host/cli/command_line_errors.h"
#include "host/mapping/character_set.h"
#include "host/mapping/mysql_names.h"
#include "host/mapping/server_floor.h"
#include "host/mapping/table_engine.h"
#include "host/source/source_file.h"
#include "platform/text.h"

#ifndef ZEL_VERSION
#define ZEL_VERSION "0"
#endif

namespace {

constexpr char kProgram[] = "zelmysqlphp";

// A sentence for standard error: the program name, the text, a full stop.
std::string ErrorLine(std::string text) {
  // Callers may leave the full stop out or put it in; a text that already ends in one does not get
  // a second.
  if (!text.empty() && text.back() != '.') text += '.';
  return std::string(kProgram) + ": " + text + "\n";
}

// The refusal starts from a fresh ZelCommandLine, so options, warnings and a password gathered so
// far are dropped with the caller's own result, and run is not set.
ZelCommandLine Failure(const std::string& sentence) {
  ZelCommandLine result;
  result.exit_status = 2;
  result.standard_error = ErrorLine(sentence);
  return result;
}

// A whole decimal number from `min` to `max`, or nullopt.
std::optional<int64_t> WholeNumber(const std::string& text, int64_t min, int64_t max) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  // std::from_chars takes no leading blank and no plus sign, and it reports a number too large for
  // int64_t as an error. It stops at the first character that does not fit: for "80a" the value is
  // 80 but stop is not at the end, so the text is refused.
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// An error sentence when the file `path` that the command reads (`what` names its role) does
// not exist or is a folder; empty otherwise.
std::string CheckInputFile(const std::string& path, const std::string& what) {
  std::error_code error;
  // The overload with an error code does not throw. A path whose status cannot be determined
  // counts as not existing.
  auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return what + " " + Quoted(path) + " does not exist";
  // Only folders are turned away, so a named pipe or a device passes this check. Links are
  // followed, so a link to a folder is refused as well.
  if (std::filesystem::is_directory(status)) {
    return what + " " + Quoted(path) + " is a folder, not a file";
  }
  return {};
}

// Whether the command line gives a password, which every user of the machine could read (in
// the process list), wherever it stands.
bool GivesPassword(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--password" || arg.starts_with("--password=")) return true;
  }
  return false;
}

// The command line as CLI11 reads it: the program, its command convert and the options of the
// conversion, bound to the conversion's options given to the constructor, except those that
// this file reads itself, which are bound to texts here (CLI11's messages would repeat their
// values). It must stay where it is made: CLI11 holds the addresses of its members.
struct CommandLineDefinition {
  explicit CommandLineDefinition(ZelConvertOptions& o);
  CommandLineDefinition(const CommandLineDefinition&) = delete;
  CommandLineDefinition& operator=(const CommandLineDefinition&) = delete;

  // The texts of the options read here, each with its default.
  std::string port, batch_rows, batch_bytes, max_packet, busy_timeout, threads, min_server;
  std::string format = "runner";
  std::string step_seconds, step_statements, part_bytes;

  CLI::App app;
  CLI::App* convert = nullptr;
  CLI::Option* source = nullptr;  // SOURCE
  CLI::Option* output = nullptr;  // --output
};

CommandLineDefinition::CommandLineDefinition(ZelConvertOptions& o)
    : port(std::to_string(o.port)),
      batch_rows(std::to_string(o.batch_rows)),
      batch_bytes(std::to_string(o.batch_bytes)),
      max_packet(std::to_string(o.max_packet)),
      busy_timeout(std::to_string(o.busy_timeout_ms)),
      threads("0"),
      min_server("mysql-" + o.min_server.mysql->Text() + ",mariadb-" +
                 o.min_server.mariadb->Text()),
      step_seconds(std::to_string(o.step_seconds)),
      step_statements(std::to_string(o.step_statements)),
      part_bytes(std::to_string(o.part_bytes)),
      app("Converts a SQLite database into a PHP runner and its data folder (or one PHP "
          "script) that create and fill the same database on a MySQL server. Upload them to "
          "a web server that reaches the MySQL server and run the runner there.",
          kProgram) {
  app.set_version_flag("--version", VersionText(), "Show the version and exit");
  app.require_subcommand(1, 1);
  convert = app.add_subcommand("convert", "Write the PHP runner for SOURCE.db");
  source = convert->add_option("SOURCE", o.source, "The SQLite database to convert")->required();
  output = convert
               ->add_option("-o,--output", o.output,
                            "The PHP runner to write (OUT.php; its data goes into OUT.data), or "
                            "the script with --format script")
               ->required();
  convert
      ->add_option("--format", format,
                   "runner: the runner and its data folder, run in steps; script: one PHP "
                   "script of every statement")
      ->type_name("runner|script")
      ->capture_default_str();
  convert
      ->add_option("--step-seconds", step_seconds,
                   "Runner: seconds of work in one web request (1 to 300)")
      ->type_name("N")
      ->capture_default_str();
  convert
      ->add_option("--step-statements", step_statements,
                   "Runner: most statements in one web request (0: no limit besides "
                   "--step-seconds)")
      ->type_name("N")
      ->capture_default_str();
  convert
      ->add_option("--part-bytes", part_bytes,
                   "Runner: bytes of SQL in one data part, cut at the next statement")
      ->type_name("N")
      ->capture_default_str();
  convert->add_flag("--no-compress", o.no_compress, "Runner: leave every data part uncompressed");
  convert->add_flag("--delete-after", o.delete_after,
                    "Runner: delete the runner and its data after a complete, verified run");
  convert->add_option("--database", o.database,
                      "Name of the MySQL database (default: the source file's base name)");
  convert->add_option("--host", o.host, "MySQL server as seen from the web server")
      ->capture_default_str();
  convert->add_option("--port", port, "MySQL server port (1 to 65535)")
      ->type_name("PORT")
      ->capture_default_str();
  convert->add_option("--user", o.user, "MySQL account");
  convert->add_option("--password-file", o.password_file,
                      std::string("File whose first line is the MySQL password (else the "
                                  "environment variable ") +
                          kPasswordVariable + ")");
  convert->add_flag("--crlf", o.crlf, "End the script's lines with CR LF");
  convert->add_flag("--no-backquotes", o.no_backquotes, "Write names without backquotes");
  convert->add_flag("--no-comments", o.no_comments, "Write no comments into the script");
  convert->add_flag("--drop-database", o.drop_database,
                    "Drop the database first (its data is lost on the server)");
  convert->add_flag("--append", o.append,
                    "Script: append to an existing OUT.php instead of replacing it");
  convert->add_option("--tables", o.tables, "Convert only these tables (comma-separated)")
      ->delimiter(',');
  convert->add_flag("--no-data", o.no_data, "Write the structure only, no rows");
  convert->add_flag("--no-views", o.no_views, "Write no views");
  convert->add_option("--charset", o.charset, "Character set of the tables, one of MySQL's")
      ->capture_default_str();
  convert
      ->add_option("--engine", o.engine,
                   "Storage engine of the tables: InnoDB, the one the tables are written with")
      ->capture_default_str();
  convert->add_option("--batch-rows", batch_rows, "Most rows in one multi-row INSERT")
      ->type_name("N")
      ->capture_default_str();
  convert->add_option("--batch-bytes", batch_bytes, "Most bytes of one multi-row INSERT")
      ->type_name("N")
      ->capture_default_str();
  convert
      ->add_option("--max-packet", max_packet,
                   "The server's max_allowed_packet: a row whose INSERT is larger is an error")
      ->type_name("N")
      ->capture_default_str();
  convert
      ->add_option("--busy-timeout", busy_timeout,
                   "Milliseconds to wait while another connection locks SOURCE (0: no wait)")
      ->type_name("MS")
      ->capture_default_str();
  convert
      ->add_option("--threads", threads,
                   "Threads that read and format the rows and compress the data (0: the "
                   "machine's cores, at most 8)")
      ->type_name("N")
      ->capture_default_str();
  // Hidden: the reference path that the tests compare the row formatter's output with.
  convert
      ->add_flag("--library-rows", o.library_rows,
                 "Write the rows through the library's recordset on one thread")
      ->group("");
  convert->add_flag("--legacy-php", o.legacy_php, "Script: write a script for old PHP versions");
  convert
      ->add_option("--min-server", min_server,
                   "The oldest servers the script must run on: mysql-X.Y.Z, mariadb-X.Y.Z or "
                   "both, comma-separated")
      ->type_name("LIST")
      ->capture_default_str();
  convert->add_option("--project", o.project, "Take over the choices saved in this project file");
  convert->add_option("--save-project", o.save_project, "Save this conversion's choices here");
  convert->add_flag("--quiet", o.quiet,
                    "Show no progress, only warnings, errors and the runner's key");
}

// Parses the command line with CLI11 into `result`'s options. False when that is the outcome
// already: `result` then holds the help or the version, or the error of an unknown option or of
// CLI11 (a sentence of this program's own).
bool ParseWithCli11(CommandLineDefinition& definition, int argc, const char* const* argv,
                    ZelCommandLine& result) {
  // No text of CLI11 about a bad command line is shown: each sentence is written here and
  // never holds a value of the command line that may be a secret.
  std::string unknown = FindUnknownOption(argc, argv, definition.app, *definition.convert);
  if (!unknown.empty()) {
    result = Failure(unknown + " is unknown" + kSeeHelp);
    return false;
  }
  std::ostringstream out, err;
  try {
    definition.app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    result.exit_status = definition.app.exit(e, out, err);
    result.standard_output = out.str();
    return false;
  } catch (const CLI::CallForAllHelp& e) {
    result.exit_status = definition.app.exit(e, out, err);
    result.standard_output = out.str();
    return false;
  } catch (const CLI::CallForVersion&) {
    result.exit_status = 0;
    result.standard_output = VersionText() + "\n";
    return false;
  } catch (const CLI::ParseError& e) {
    result = Failure(ParseErrorSentence(e, definition.app, *definition.convert, *definition.source,
                                        *definition.output));
    return false;
  }
  return true;
}

// The long names (without dashes) of the options of `convert` that the command line gives.
std::set<std::string> GivenOptions(const CLI::App& convert) {
  std::set<std::string> given;
  for (const CLI::Option* option : convert.get_options()) {
    if (option->count() > 0 && !option->get_lnames().empty()) {
      given.insert(option->get_lnames().front());
    }
  }
  return given;
}

// Reads the numbers and the oldest servers of the command line into `o`; the error sentence of
// the first that is not taken, else empty.
std::string ReadNumbers(const CommandLineDefinition& definition, ZelConvertOptions& o) {
  int64_t port_number = 0, busy_timeout_number = 0, step_seconds_number = 0, threads_number = 0;
  struct Number {
    const char* option;
    const std::string& text;
    int64_t min, max;
    const char* unit;
    int64_t& value;
  };
  for (const Number& n : {
           Number{"--port", definition.port, 1, 65535, "", port_number},
           Number{"--batch-rows", definition.batch_rows, 1, 1000000000, "", o.batch_rows},
           Number{"--batch-bytes", definition.batch_bytes, 1, kMaxBatchBytes, "", o.batch_bytes},
           Number{"--max-packet", definition.max_packet, 1024, kMaxBatchBytes, "", o.max_packet},
           Number{"--busy-timeout", definition.busy_timeout, 0, kMaxBusyTimeoutMs,
                  " of milliseconds", busy_timeout_number},
           Number{"--step-seconds", definition.step_seconds, 1, kMaxStepSeconds, " of seconds",
                  step_seconds_number},
           Number{"--step-statements", definition.step_statements, 0, kMaxStepStatements,
                  " of statements", o.step_statements},
           Number{"--part-bytes", definition.part_bytes, 1, kMaxPartBytes, " of bytes",
                  o.part_bytes},
           Number{"--threads", definition.threads, 0, kMaxThreads, "", threads_number},
       }) {
    std::optional<int64_t> value = WholeNumber(n.text, n.min, n.max);
    if (!value) {
      return "the option " + std::string(n.option) + " takes a whole number" + n.unit + " from " +
             std::to_string(n.min) + " to " + std::to_string(n.max);
    }
    n.value = *value;
  }
  o.port = static_cast<int>(port_number);
  o.threads = static_cast<int>(threads_number);
  std::optional<ZelServerFloor> floor = ParseServerFloor(definition.min_server);
  if (!floor) {
    std::string sentence =
        "the option --min-server takes one or two comma-separated items, each mysql- or "
        "mariadb- and a version, such as mysql-5.7.9,mariadb-10.2.2 (MySQL ";
    sentence.append(kOldestMySQL.Text()).append(" and MariaDB ").append(kOldestMariaDB.Text());
    return sentence.append(" at least; the value is not shown here)");
  }
  o.min_server = *floor;
  o.busy_timeout_ms = static_cast<int>(busy_timeout_number);
  o.step_seconds = static_cast<int>(step_seconds_number);
  return {};
}

// Sets the output format of `o` from `format`. Each format takes only the options that act on
// it: the error sentence of one given for the other format, else empty.
std::string ReadFormat(const std::string& format, ZelConvertOptions& o) {
  if (format == "runner") {
    o.format = ZelOutputFormat::kRunner;
    if (o.append) {
      return "--append adds a PHP block to a single script and cannot add to a runner, whose data "
             "is replaced whole; to append, use --format script";
    }
    if (o.legacy_php) {
      return "--legacy-php writes a single script for PHP 5, which the runner does not run on; "
             "use it with --format script";
    }
  } else if (format == "script") {
    o.format = ZelOutputFormat::kScript;
    for (const char* runner_only :
         {"step-seconds", "step-statements", "part-bytes", "no-compress", "delete-after"}) {
      if (o.given.count(runner_only)) {
        return "the option --" + std::string(runner_only) +
               " acts on the runner only, not on --format script";
      }
    }
  } else {
    return "the option --format takes runner or script";
  }
  return {};
}

// Checks the files that the conversion reads (the source, which must be a regular file, and the
// project), the database's name (by default the source's base name), the character set, the
// engine and the list of tables; the error sentence of the first that is not taken, else empty.
std::string CheckInputs(ZelConvertOptions& o) {
  std::string file_error = CheckInputFile(o.source, "the SQLite database");
  if (!file_error.empty()) return file_error;
  if (std::optional<std::string> problem = SourceFileProblem(o.source)) {
    return "the SQLite database " + Quoted(o.source) + " " + *problem;
  }
  if (!o.project.empty()) {
    file_error = CheckInputFile(o.project, "the project file");
    if (!file_error.empty()) return file_error;
  }
  if (o.database.empty()) {
    o.database = std::filesystem::path(o.source).stem().string();
    if (o.database.empty()) {
      return "no database name follows from the source file " + Quoted(o.source) +
             "; give one with --database";
    }
  }
  std::string name_error = CheckMySQLName(o.database, "database", "");
  if (!name_error.empty()) return name_error;
  if (std::string problem = CharacterSetProblem(o.charset); !problem.empty()) {
    return "the character set " + Quoted(o.charset) + " of --charset " + problem;
  }
  if (std::string problem = EngineProblem(o.engine); !problem.empty()) {
    return "the engine " + Quoted(o.engine) + " of --engine " + problem;
  }
  o.engine = std::string(kTableEngine);
  for (const auto& table : o.tables) {
    if (table.empty()) return "the list of --tables holds an empty name";
  }
  return {};
}

// Reads the password into `o`: the first line of the password file when one is given (a
// warning in `warnings` when other users can read the file), else the environment variable;
// the error sentence when it cannot be read or is not valid UTF-8, else empty.
std::string ReadPassword(ZelConvertOptions& o, const ZelEnvironment& environment,
                         std::vector<std::string>& warnings) {
  if (!o.password_file.empty()) {
    std::string file_error = CheckInputFile(o.password_file, "the password file");
    if (!file_error.empty()) return file_error;
    std::ifstream in(o.password_file, std::ios::binary);
    if (!in) {
      return "the password file " + Quoted(o.password_file) +
             " cannot be read: " + std::strerror(errno);
    }
    std::getline(in, o.password);
    if (in.bad()) return "the password file " + Quoted(o.password_file) + " cannot be read";
    if (!o.password.empty() && o.password.back() == '\r') o.password.pop_back();
    if (!zel::IsValidUtf8(o.password)) {
      return "the password in the password file " + Quoted(o.password_file) +
             " is not valid UTF-8; save the file in UTF-8";
    }
    o.password_given = true;
    struct stat info {};
    if (stat(o.password_file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
      warnings.push_back("The password file " + Quoted(o.password_file) +
                         " can be read by other users; chmod 600 keeps it yours.");
    }
  } else if (auto value = environment(kPasswordVariable)) {
    if (!zel::IsValidUtf8(*value)) {
      return "the password in the environment variable " + std::string(kPasswordVariable) +
             " is not valid UTF-8";
    }
    o.password = *value;
    o.password_given = true;
  }
  return {};
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // An unset variable and an empty one differ: the empty one yields an empty string, which
  // ParseCommandLine takes as a password that was given.
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string VersionText() {
  // The SQLite version is asked of the library the program runs with, not taken from the header it
  // was built with.
  return std::string(kProgram) + " " + ZEL_VERSION + " (SQLite " + sqlite3_libversion() + ")";
}

ZelCommandLine ParseCommandLine(int argc, const char* const* argv,
                                const ZelEnvironment& environment) {
  // Before anything else: a password given on the command line is visible to every user of
  // the machine (in the process list), so it is refused wherever it stands.
  if (GivesPassword(argc, argv)) {
    return Failure(
        "a password on the command line can be read by every user of the machine; put it in a "
        "file given with --password-file FILE or in the environment variable " +
        std::string(kPasswordVariable));
  }
  ZelCommandLine result;
  ZelConvertOptions& o = result.options;
  CommandLineDefinition definition(o);
  if (!ParseWithCli11(definition, argc, argv, result)) return result;
  o.given = GivenOptions(*definition.convert);
  if (std::string error = ReadNumbers(definition, o); !error.empty()) return Failure(error);
  if (std::string error = ReadFormat(definition.format, o); !error.empty()) return Failure(error);
  if (std::string error = CheckInputs(o); !error.empty()) return Failure(error);
  if (std::string error = ReadPassword(o, environment, result.warnings); !error.empty()) {
    return Failure(error);
  }
  result.run = true;
  return result;
}
