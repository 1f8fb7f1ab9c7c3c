/*
 * Turns the arguments of zelmysqlphp into a ZelCommandLine: either checked conversion options with
 * run set, or the text and exit status with which the program ends. ParseCommandLine first refuses
 * a password argument and looks for unknown options itself, then lets CLI11 fill the options, and
 * after that checks numbers, server versions, format, files, names and the password. CLI11's error
 * texts are only searched for option names; the sentences shown are composed here. The first
 * problem found ends the parse with exit status 2, so the order of the checks decides what the
 * user reads.
 */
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
#include "host/mapping/character_set.h"
#include "host/mapping/mysql_names.h"
#include "host/mapping/server_floor.h"
#include "host/mapping/table_engine.h"
#include "platform/text.h"

#ifndef ZEL_VERSION
#define ZEL_VERSION "0"
#endif

namespace {

constexpr char kProgram[] = "zelmysqlphp";
constexpr char kSeeHelp[] = " (zelmysqlphp convert --help lists the options)";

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

// The name by which an option is shown: "--port", "SOURCE".
std::string ShownName(const CLI::Option& option) {
  // The long name wins over the short one, so -o is reported as --output. An option with neither
  // is a positional, shown by its positional name.
  if (!option.get_lnames().empty()) return "--" + option.get_lnames().front();
  if (!option.get_snames().empty()) return "-" + option.get_snames().front();
  return option.get_name(true);
}

// An unknown option's name as it may be shown: only the part before "=", and only when it is
// a plain name of letters, digits, dashes and underscores; else nothing.
std::string ShowableOptionName(const std::string& arg) {
  std::string name = arg.substr(0, arg.find('='));
  // A very long name is more likely a misplaced value than a mistyped option, so it is treated
  // like one with unusual characters: the caller then says only "an option".
  if (name.size() > 40) return {};
  for (char c : name) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_';
    if (!plain) return {};
  }
  return name;
}

// The first option of the command line that `app` or its subcommand `convert` does not know,
// found the way CLI11 classifies the arguments, before CLI11 parses them: its error texts
// would show the values around it, and the value after a mistyped option may be a password.
// Empty when every option is known; "an option" when the unknown one cannot be shown.
std::string FindUnknownOption(int argc, const char* const* argv, CLI::App& app,
                              CLI::App& convert) {
  // Options are looked up in the scope where they stand: those before the word convert belong to
  // the program, those after it to the subcommand.
  CLI::App* scope = &app;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return {};  // the rest are positional arguments
    std::string name, rest;
    const bool is_long = CLI::detail::split_long(arg, name, rest);
    // Only the first letter of a short option becomes the name. For -xabc that is x, with abc in
    // rest, so a value joined to an unknown letter is not shown.
    const bool is_short = !is_long && CLI::detail::split_short(arg, name, rest) &&
                          !(name[0] >= '0' && name[0] <= '9');  // "-5" is a value
    if (!is_long && !is_short) {
      // The first plain word must be the subcommand. Later plain words are positional arguments
      // such as SOURCE and are passed over; too many of them are left to CLI11.
      if (scope == &app) {
        if (arg != convert.get_name()) return {};  // not the command: CLI11 says so
        scope = &convert;
      }
      continue;
    }
    const CLI::Option* option = scope->get_option_no_throw((is_long ? "--" : "-") + name);
    if (!option) {
      std::string shown = ShowableOptionName(is_long ? "--" + name : "-" + name);
      return shown.empty() ? "an option" : "the option " + shown;
    }
    // The values that CLI11 takes after the option whatever they look like.
    int takes = std::min(option->get_type_size_min(), option->get_items_expected_min());
    // Values are stepped over so that one beginning with a dash is not taken for an option: in
    // "--host -x" the -x belongs to --host. With a joined value, as in --port=3307, rest is not
    // empty and the next argument is looked at as usual. Flags have a maximum of 0 and skip
    // nothing.
    if (option->get_items_expected_max() > 0 && rest.empty() && takes > 0) i += takes;
  }
  return {};
}

// The option whose name the text of a CLI11 error holds first (only names of our own options
// are looked for, so that nothing else of the text is ever shown); null when it holds none.
const CLI::Option* OptionNamedIn(const std::string& text,
                                 const std::vector<const CLI::Option*>& options) {
  const CLI::Option* found = nullptr;
  size_t found_at = std::string::npos;
  auto consider = [&](const CLI::Option* option, const std::string& name) {
    // Each place where the name occurs is tried until one stands as a whole word. The -o inside
    // --output does not count: a dash comes before it and a letter after it.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      size_t end = at + name.size();
      bool whole = end == text.size() ||
                   !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                     text[end] == '_');
      bool starts = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                                 text[at - 1] == '-' || text[at - 1] == '_');
      if (whole && starts) {
        // The earliest place in the text decides, not the order of the options; at equal places
        // the option considered first stays.
        if (at < found_at) {
          found = option;
          found_at = at;
        }
        return;
      }
    }
  };
  for (const CLI::Option* option : options) {
    for (const auto& name : option->get_lnames()) consider(option, "--" + name);
    for (const auto& name : option->get_snames()) consider(option, "-" + name);
    if (option->get_positional()) consider(option, option->get_name(true));
  }
  return found;
}

// The sentence for a parse error of CLI11, written here: CLI11's own texts repeat the values
// of the command line, and any of them may be a secret.
std::string ParseErrorSentence(const CLI::ParseError& error, const CLI::App& app,
                               CLI::App& convert, const CLI::Option& source,
                               const CLI::Option& output) {
  // Without the subcommand there is no option of convert to blame, so this is tested before the
  // kind of error is looked at.
  if (!convert.parsed() || app.get_subcommands().empty()) {
    return "give the command convert: zelmysqlphp convert SOURCE.db -o OUT.php [options]";
  }
  std::vector<const CLI::Option*> options;
  for (const CLI::Option* option : convert.get_options()) options.push_back(option);
  // The counts tell which required argument is absent, so CLI11's text is not needed. With both
  // absent SOURCE is named first; with both present the error goes on to the general handling
  // below.
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    if (source.count() == 0) return "SOURCE, the SQLite database to convert, is missing";
    if (output.count() == 0) return "the option --output OUT.php, the script to write, is missing";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    return "the command line holds more arguments than zelmysqlphp convert takes: one SOURCE and "
           "options, each option's value after it (the arguments are not shown, as one may be a "
           "secret)";
  }
  // The error text is used for this search only. What reaches the sentence is the name held by the
  // matching option object, not a piece of the text.
  const CLI::Option* option = OptionNamedIn(error.what(), options);
  if (!option) return std::string("the command line cannot be read") + kSeeHelp;
  const std::string name = ShownName(*option);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    if (option->get_items_expected_max() == 0) return "the option " + name + " takes no value";
    return "the option " + name + " needs a value";
  }
  // A flag that was given a value can also fail with an error of another type than
  // ArgumentMismatch, and it gets the same sentence.
  if (option->get_items_expected_max() == 0) return "the option " + name + " takes no value";
  return "the value of the option " + name + " cannot be taken (it is not shown here)" + kSeeHelp;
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

// Checks run from cheap to costly: the arguments alone, then the parsed values, then the files on
// disk. SOURCE is only looked at here, not opened; the password file is the one file whose content
// is read.
ZelCommandLine ParseCommandLine(int argc, const char* const* argv,
                                const ZelEnvironment& environment) {
  // Before anything else: a password given on the command line is visible to every user of
  // the machine (in the process list), so it is refused wherever it stands.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The match is exact or up to the equals sign, so --password-file passes. The place does not
    // matter: --password is refused even where it would be the value of another option.
    if (arg == "--password" || arg.starts_with("--password=")) {
      return Failure(
          "a password on the command line can be read by every user of the machine; put it in a "
          "file given with --password-file FILE or in the environment variable " +
          std::string(kPasswordVariable));
    }
  }

  ZelCommandLine result;
  // CLI11 is bound to the fields of result.options through this reference and writes them while
  // parsing, so both result and the strings below must outlive app.parse.
  ZelConvertOptions& o = result.options;
  // The numbers are read here, not by CLI11, whose messages would repeat the values.
  std::string port = std::to_string(o.port);
  // Each string starts with the default as text. The help can then show it, and an option that was
  // not given runs through the same conversion and range check as one that was.
  std::string batch_rows = std::to_string(o.batch_rows);
  std::string batch_bytes = std::to_string(o.batch_bytes);
  std::string max_packet = std::to_string(o.max_packet);
  std::string busy_timeout = std::to_string(o.busy_timeout_ms);
  std::string threads = "0";
  // The default is put together in the form that ParseServerFloor reads,
  // mysql-X.Y.Z,mariadb-X.Y.Z, because it is parsed below like a value from the user. Both
  // versions must therefore be set in the default options.
  std::string min_server = "mysql-";
  min_server.append(o.min_server.mysql->Text()).append(",mariadb-");
  min_server.append(o.min_server.mariadb->Text());
  std::string format = "runner";
  std::string step_seconds = std::to_string(o.step_seconds);
  std::string part_bytes = std::to_string(o.part_bytes);
  CLI::App app("Converts a SQLite database into a PHP runner and its data folder (or one PHP "
               "script) that create and fill the same database on a MySQL server. Upload them to "
               "a web server that reaches the MySQL server and run the runner there.",
               kProgram);
  app.set_version_flag("--version", VersionText(), "Show the version and exit");
  // Exactly one subcommand is required; ParseErrorSentence turns its absence into a hint with the
  // full form of the command.
  app.require_subcommand(1, 1);
  CLI::App* convert = app.add_subcommand("convert", "Write the PHP runner for SOURCE.db");
  // The pointers to SOURCE and --output are kept so that ParseErrorSentence can ask which of the
  // two is missing.
  CLI::Option* source =
      convert->add_option("SOURCE", o.source, "The SQLite database to convert")->required();
  CLI::Option* output =
      convert->add_option("-o,--output", o.output,
                          "The PHP runner to write (OUT.php; its data goes into OUT.data), or "
                          "the script with --format script")
          ->required();
  // The format is taken as free text and compared after the parse, so a wrong word gets a sentence
  // from here. The type name shown in the help does not restrict it.
  convert->add_option("--format", format,
                      "runner: the runner and its data folder, run in steps; script: one PHP "
                      "script of every statement")
      ->type_name("runner|script")
      ->capture_default_str();
  convert->add_option("--step-seconds", step_seconds,
                      "Runner: seconds of work in one web request (1 to 300)")
      ->type_name("N")
      ->capture_default_str();
  convert->add_option("--part-bytes", part_bytes,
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
                                  "environment variable ") + kPasswordVariable + ")");
  convert->add_flag("--crlf", o.crlf, "End the script's lines with CR LF");
  convert->add_flag("--no-backquotes", o.no_backquotes, "Write names without backquotes");
  convert->add_flag("--no-comments", o.no_comments, "Write no comments into the script");
  convert->add_flag("--drop-database", o.drop_database,
                    "Drop the database first (its data is lost on the server)");
  convert->add_flag("--append", o.append,
                    "Script: append to an existing OUT.php instead of replacing it");
  // With the delimiter, --tables a,b yields two entries, a and b.
  convert->add_option("--tables", o.tables, "Convert only these tables (comma-separated)")
      ->delimiter(',');
  convert->add_flag("--no-data", o.no_data, "Write the structure only, no rows");
  convert->add_flag("--no-views", o.no_views, "Write no views");
  convert->add_option("--charset", o.charset, "Character set of the tables, one of MySQL's")
      ->capture_default_str();
  convert->add_option("--engine", o.engine,
                      "Storage engine of the tables: InnoDB, the one the tables are written with")
      ->capture_default_str();
  convert->add_option("--batch-rows", batch_rows, "Most rows in one multi-row INSERT")
      ->type_name("N")
      ->capture_default_str();
  convert->add_option("--batch-bytes", batch_bytes, "Most bytes of one multi-row INSERT")
      ->type_name("N")
      ->capture_default_str();
  convert->add_option("--max-packet", max_packet,
                      "The server's max_allowed_packet: a row whose INSERT is larger is an error")
      ->type_name("N")
      ->capture_default_str();
  convert->add_option("--busy-timeout", busy_timeout,
                      "Milliseconds to wait while another connection locks SOURCE (0: no wait)")
      ->type_name("MS")
      ->capture_default_str();
  convert->add_option("--threads", threads,
                      "Threads that read and format the rows and compress the data (0: the "
                      "machine's cores, at most 8)")
      ->type_name("N")
      ->capture_default_str();
  // Hidden: the reference path that the tests compare the row formatter's output with.
  convert->add_flag("--library-rows", o.library_rows,
                    "Write the rows through the library's recordset on one thread")
      ->group("");
  convert->add_flag("--legacy-php", o.legacy_php, "Script: write a script for old PHP versions");
  convert->add_option("--min-server", min_server,
                      "The oldest servers the script must run on: mysql-X.Y.Z, mariadb-X.Y.Z or "
                      "both, comma-separated")
      ->type_name("LIST")
      ->capture_default_str();
  convert->add_option("--project", o.project, "Take over the choices saved in this project file");
  convert->add_option("--save-project", o.save_project, "Save this conversion's choices here");
  convert->add_flag("--quiet", o.quiet,
                    "Show no progress, only warnings, errors and the runner's key");

  // No text of CLI11 about a bad command line is shown: each sentence is written here and
  // never holds a value of the command line that may be a secret.
  std::string unknown = FindUnknownOption(argc, argv, app, *convert);
  if (!unknown.empty()) return Failure(unknown + " is unknown" + kSeeHelp);
  std::ostringstream out, err;
  // Help and version requests arrive as exceptions derived from CLI::ParseError. Their handlers
  // must stay ahead of the general one, or --help would be answered as a bad command line.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // app.exit writes the help into the string streams, not to the terminal, so the caller alone
    // decides where the text goes.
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
    return Failure(ParseErrorSentence(e, app, *convert, *source, *output));
  }

  // Records which options the user wrote, by long name without dashes: -o becomes "output". After
  // the parse a field alone cannot tell a default from the same value typed in. SOURCE has no long
  // name and is left out.
  for (const CLI::Option* option : convert->get_options()) {
    if (option->count() > 0 && !option->get_lnames().empty()) {
      result.options.given.insert(option->get_lnames().front());
    }
  }

  // These fields of the options are narrower than int64_t, so their numbers wait here and are cast
  // only after the range check has passed.
  int64_t port_number = 0, busy_timeout_number = 0, step_seconds_number = 0, threads_number = 0;
  // One row of the table below. The text and the target are references, so the loop can store
  // through n.value although the row itself is const.
  struct Number {
    const char* option;
    const std::string& text;
    int64_t min, max;
    const char* unit;
    int64_t& value;
  };
  // Rows are checked from top to bottom and the first bad one is reported. The targets inside o
  // are written directly, the others through the local numbers above.
  for (const Number& n : {
           Number{"--port", port, 1, 65535, "", port_number},
           Number{"--batch-rows", batch_rows, 1, 1000000000, "", o.batch_rows},
           Number{"--batch-bytes", batch_bytes, 1, kMaxBatchBytes, "", o.batch_bytes},
           Number{"--max-packet", max_packet, 1024, kMaxBatchBytes, "", o.max_packet},
           Number{"--busy-timeout", busy_timeout, 0, kMaxBusyTimeoutMs, " of milliseconds",
                  busy_timeout_number},
           Number{"--step-seconds", step_seconds, 1, kMaxStepSeconds, " of seconds",
                  step_seconds_number},
           Number{"--part-bytes", part_bytes, 1, kMaxPartBytes, " of bytes", o.part_bytes},
           Number{"--threads", threads, 0, kMaxThreads, "", threads_number},
       }) {
    std::optional<int64_t> value = WholeNumber(n.text, n.min, n.max);
    if (!value) {
      // The sentence gives the range but not the value: --port 70000 is answered with "the option
      // --port takes a whole number from 1 to 65535". The unit, where there is one, begins with a
      // blank and follows the word number.
      return Failure("the option " + std::string(n.option) + " takes a whole number" + n.unit +
                     " from " + std::to_string(n.min) + " to " + std::to_string(n.max));
    }
    n.value = *value;
  }
  o.port = static_cast<int>(port_number);
  o.threads = static_cast<int>(threads_number);
  std::optional<ZelServerFloor> floor = ParseServerFloor(min_server);
  // The limits in the sentence come from the constants, so the text stays right when the oldest
  // supported versions change.
  if (!floor) {
    std::string sentence =
        "the option --min-server takes one or two comma-separated items, each mysql- or "
        "mariadb- and a version, such as mysql-5.7.9,mariadb-10.2.2 (MySQL ";
    sentence.append(kOldestMySQL.Text()).append(" and MariaDB ").append(kOldestMariaDB.Text());
    return Failure(sentence.append(" at least; the value is not shown here)"));
  }
  o.min_server = *floor;
  o.busy_timeout_ms = static_cast<int>(busy_timeout_number);
  o.step_seconds = static_cast<int>(step_seconds_number);

  // Each format takes only the options that act on it.
  if (format == "runner") {
    o.format = ZelOutputFormat::kRunner;
    // The flags --append and --legacy-php are off unless asked for, so their values can be tested
    // directly, without the set of given options.
    if (o.append) {
      return Failure(
          "--append adds a PHP block to a single script and cannot add to a runner, whose data "
          "is replaced whole; to append, use --format script");
    }
    if (o.legacy_php) {
      return Failure(
          "--legacy-php writes a single script for PHP 5, which the runner does not run on; "
          "use it with --format script");
    }
  } else if (format == "script") {
    o.format = ZelOutputFormat::kScript;
    for (const char* runner_only : {"step-seconds", "part-bytes", "no-compress", "delete-after"}) {
      // Seconds and bytes hold a default even when nobody asked for them, so only the set of given
      // options shows that the user wrote one. An option typed with its default value is refused
      // too.
      if (result.options.given.count(runner_only)) {
        return Failure("the option --" + std::string(runner_only) +
                       " acts on the runner only, not on --format script");
      }
    }
  } else {
    return Failure("the option --format takes runner or script");
  }

  // SOURCE is checked before the database name is derived from it, so a missing file is reported
  // as such and not as a bad name.
  std::string file_error = CheckInputFile(o.source, "the SQLite database");
  if (!file_error.empty()) return Failure(file_error);
  if (!o.project.empty()) {
    file_error = CheckInputFile(o.project, "the project file");
    if (!file_error.empty()) return Failure(file_error);
  }

  if (o.database.empty()) {
    // The stem drops the folder and the last extension: data/shop.db gives shop, and shop.old.db
    // gives shop.old. The name is not added to the given options, so it can still be told from one
    // written with --database.
    o.database = std::filesystem::path(o.source).stem().string();
    if (o.database.empty()) {
      return Failure("no database name follows from the source file " + Quoted(o.source) +
                     "; give one with --database");
    }
  }
  // This covers the derived name as well: a source file whose name does not pass as a database
  // name needs --database.
  std::string name_error = CheckMySQLName(o.database, "database", "");
  if (!name_error.empty()) return Failure(name_error);
  if (std::string problem = CharacterSetProblem(o.charset); !problem.empty()) {
    return Failure("the character set " + Quoted(o.charset) + " of --charset " + problem);
  }
  if (std::string problem = EngineProblem(o.engine); !problem.empty()) {
    return Failure("the engine " + Quoted(o.engine) + " of --engine " + problem);
  }
  // Once the engine is accepted, the field takes the program's own spelling, whatever the user
  // typed, so later code meets a single form.
  o.engine = std::string(kTableEngine);
  for (const auto& table : o.tables) {
    if (table.empty()) return Failure("the list of --tables holds an empty name");
  }

  // The password file goes before the environment variable, which is not consulted at all when a
  // file is named, even if the file turns out to be unusable.
  if (!o.password_file.empty()) {
    file_error = CheckInputFile(o.password_file, "the password file");
    if (!file_error.empty()) return Failure(file_error);
    std::ifstream in(o.password_file, std::ios::binary);
    if (!in) {
      return Failure("the password file " + Quoted(o.password_file) + " cannot be read: " +
                     std::strerror(errno));
    }
    std::getline(in, o.password);
    // Only a read error is refused. An empty file merely sets the fail and end bits and leaves an
    // empty password, which counts as given.
    if (in.bad()) {
      return Failure("the password file " + Quoted(o.password_file) + " cannot be read");
    }
    // The file may have CR LF line ends: std::getline removes the line feed, and the one carriage
    // return left at the end goes here. Other characters, blanks included, remain part of the
    // password.
    if (!o.password.empty() && o.password.back() == '\r') o.password.pop_back();
    if (!zel::IsValidUtf8(o.password)) {
      return Failure("the password in the password file " + Quoted(o.password_file) +
                     " is not valid UTF-8; save the file in UTF-8");
    }
    // Set apart from the text itself, so that an empty password differs from none.
    o.password_given = true;
    struct stat info {};
    // The mask picks the permission bits of group and others: mode 0644 leaves 044 and warns, 0600
    // leaves 0. It is a warning only, which RunZelMySQLPHP shows before converting, and a failed
    // stat just leaves it out.
    if (stat(o.password_file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
      result.warnings.push_back("The password file " + Quoted(o.password_file) +
                                " can be read by other users; chmod 600 keeps it yours.");
    }
  } else if (auto value = environment(kPasswordVariable)) {
    if (!zel::IsValidUtf8(*value)) {
      return Failure("the password in the environment variable " +
                     std::string(kPasswordVariable) + " is not valid UTF-8");
    }
    // The variable's value is taken whole, without the cut at the first line that a password file
    // gets.
    o.password = *value;
    o.password_given = true;
  }
  // This is the only place that sets run, so RunZelMySQLPHP starts a conversion only after all the
  // checks above have passed.
  result.run = true;
  return result;
}
