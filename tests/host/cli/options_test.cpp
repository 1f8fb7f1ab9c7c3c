/*
 * Turns command lines written as lists of strings into parsed options and checks the result: the
 * values taken, the warnings, or the exact sentence a refusal prints. Every test goes through
 * Parse, which adds the program's name and supplies environment variables from a map instead of
 * the real process environment. Command lines that must fail go through Error, which also checks
 * the common shape of a refusal and hands back its text for closer comparison. The fixture makes a
 * real SQLite file first, because a SOURCE that does not exist is itself refused and would hide
 * the error a test is after.
 */
#include "host/cli/options.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "host_test_util.h"

namespace {

using zeltest::TempDir;
using zeltest::WriteFile;

// GoogleTest builds a new fixture object for each test, so a variable put into environment_ or a
// file made by one test does not reach the next.
class OptionsTest : public testing::Test {
 protected:
  // The database needs no rows, as the tests here look at options and not at converted output. Its
  // name does matter: the default database name "shop" is derived from shop.db.
  OptionsTest() {
    source_ = dir_.Path("shop.db");
    zeltest::MakeDatabase(source_, "CREATE TABLE t(a);");
  }

  // The arguments are taken by value because the program's name is inserted in front, as argv[0]
  // in a real run. The insertion has to come before the pointers are collected: it moves the
  // strings, and pointers taken earlier would no longer be valid. The strings then live until
  // ParseCommandLine has returned.
  ZelCommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "zelmysqlphp");
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(),
                            [this](const std::string& name) -> std::optional<std::string> {
                              // A variable absent from the map is reported as nullopt, which
                              // differs from one that is set to an empty string. A test that sets
                              // nothing therefore runs as if no variable existed, whatever the
                              // machine running it has set.
                              auto it = environment_.find(name);
                              if (it == environment_.end()) return std::nullopt;
                              return it->second;
                            });
  }

  // The error of a command line that must fail: one line, exit status 2.
  std::string Error(std::vector<std::string> args) {
    // The checks are EXPECT and not ASSERT because GoogleTest's ASSERT macros return without a
    // value and cannot be used in a function that returns a string. Callers may ignore the result:
    // a bare Error({...}) still checks the refusal, the status and the shape of the line.
    ZelCommandLine line = Parse(std::move(args));
    EXPECT_FALSE(line.run);
    EXPECT_EQ(line.exit_status, 2);
    EXPECT_TRUE(line.standard_error.starts_with("zelmysqlphp: ")) << line.standard_error;
    EXPECT_TRUE(line.standard_error.ends_with(".\n")) << line.standard_error;
    // Together with the ending checked above, a count of one means that the only newline is the
    // last character. An argument with a newline in it, repeated in the message, would raise the
    // count and fail here.
    EXPECT_EQ(std::count(line.standard_error.begin(), line.standard_error.end(), '\n'), 1);
    return line.standard_error;
  }

  // The folder must exist before the constructor's body asks it for a path; as a member it is
  // built before that body runs.
  TempDir dir_;
  std::string source_;
  std::map<std::string, std::string> environment_;
};

TEST_F(OptionsTest, TakesTheDefaults) {
  // Only what the command cannot do without is given, SOURCE and the output, so that each value
  // checked below except these two comes from a default.
  ZelCommandLine line = Parse({"convert", source_, "-o", "out.php"});
  ASSERT_TRUE(line.run) << line.standard_error;
  const ZelConvertOptions& o = line.options;
  EXPECT_EQ(o.source, source_);
  EXPECT_EQ(o.output, "out.php");
  EXPECT_EQ(o.database, "shop");  // the base name of the source
  EXPECT_EQ(o.host, "localhost");
  EXPECT_EQ(o.port, 3306);
  EXPECT_EQ(o.user, "");
  EXPECT_EQ(o.password, "");
  // An empty password alone would not tell "none given" from "given as empty", so the options
  // carry this flag beside the text.
  EXPECT_FALSE(o.password_given);
  EXPECT_FALSE(o.crlf || o.no_backquotes || o.no_comments || o.drop_database || o.append ||
               o.no_data || o.no_views || o.legacy_php || o.quiet);
  EXPECT_TRUE(o.tables.empty());
  EXPECT_EQ(o.charset, "utf8mb4");
  EXPECT_EQ(o.engine, "InnoDB");
  EXPECT_EQ(o.batch_rows, 1000);
  EXPECT_EQ(o.batch_bytes, 1000000);
  EXPECT_EQ(o.busy_timeout_ms, 5000);
  EXPECT_EQ(o.format, ZelOutputFormat::kRunner);
  EXPECT_EQ(o.step_seconds, 3);
  EXPECT_EQ(o.step_statements, 0);  // no limit besides the seconds
  // The default is 8 << 20 = 8388608 bytes.
  EXPECT_EQ(o.part_bytes, 8 << 20);
  EXPECT_FALSE(o.no_compress || o.delete_after);
  EXPECT_EQ(o.project, "");
  EXPECT_EQ(o.save_project, "");
  // The set holds the options that were really on the command line, under their long names without
  // dashes: -o is recorded as "output". Defaults do not enter it, and neither does SOURCE.
  EXPECT_EQ(o.given, (std::set<std::string>{"output"}));
}

TEST_F(OptionsTest, ParsesEveryOption) {
  // The project file to read must exist, or the command line is refused; the one to save, new.json
  // further down, is accepted without existing.
  std::string project = dir_.Path("old.json");
  WriteFile(project, "{}");
  // --format script is needed here because --append and --legacy-php are refused with the default
  // runner. It stands last, after both of them, so the line passes only if such conflicts are
  // judged once all options are known and not as each is met.
  ZelCommandLine line = Parse({"convert",
                               source_,
                               "--output",
                               "x.php",
                               "--database",
                               "store",
                               "--host",
                               "db.example",
                               "--port",
                               "3307",
                               "--user",
                               "admin",
                               "--crlf",
                               "--no-backquotes",
                               "--no-comments",
                               "--drop-database",
                               "--append",
                               "--tables",
                               "a,b",
                               "--tables",
                               "c",
                               "--no-data",
                               "--no-views",
                               "--charset",
                               "latin1",
                               "--engine",
                               "innodb",
                               "--batch-rows",
                               "50",
                               "--batch-bytes",
                               "4096",
                               "--legacy-php",
                               "--project",
                               project,
                               "--save-project",
                               "new.json",
                               "--quiet",
                               "--busy-timeout",
                               "0",
                               "--format",
                               "script"});
  ASSERT_TRUE(line.run) << line.standard_error;
  const ZelConvertOptions& o = line.options;
  EXPECT_EQ(o.output, "x.php");
  EXPECT_EQ(o.database, "store");
  EXPECT_EQ(o.host, "db.example");
  EXPECT_EQ(o.port, 3307);
  EXPECT_EQ(o.user, "admin");
  EXPECT_TRUE(o.crlf && o.no_backquotes && o.no_comments && o.drop_database && o.append &&
              o.no_data && o.no_views && o.legacy_php && o.quiet);
  // A repeated --tables adds to the list instead of replacing it, and commas split each value:
  // "a,b" and then "c" give three names in the order of the command line.
  EXPECT_EQ(o.tables, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(o.charset, "latin1");
  EXPECT_EQ(o.engine, "InnoDB");  // letter case ignored, written as InnoDB
  EXPECT_EQ(o.busy_timeout_ms, 0);
  EXPECT_EQ(o.batch_rows, 50);
  EXPECT_EQ(o.batch_bytes, 4096);
  EXPECT_EQ(o.project, project);
  EXPECT_EQ(o.save_project, "new.json");
  EXPECT_EQ(o.format, ZelOutputFormat::kScript);
  // The command line holds 24 options with --tables written twice; the set keeps that name once,
  // which leaves 23. An option added to the list above must raise this number.
  EXPECT_EQ(o.given.size(), 23u);
  EXPECT_TRUE(o.given.count("port"));
  EXPECT_FALSE(o.given.count("password-file"));
}

TEST_F(OptionsTest, RefusesAPasswordAnywhereOnTheCommandLine) {
  // One message serves all the forms below: the value apart or joined with "=", before the
  // command, with no value, and after "--". The refusal comes ahead of other complaints:
  // {"convert", "--password"} lacks both SOURCE and the output, yet the password is what gets
  // reported.
  const std::string message =
      "zelmysqlphp: a password on the command line can be read by every user of the machine; "
      "put it in a file given with --password-file FILE or in the environment variable "
      "ZELMYSQLPHP_PASSWORD.\n";
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--password", "secret"}), message);
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--password=secret"}), message);
  EXPECT_EQ(Error({"--password", "x", "convert", source_, "-o", "o.php"}), message);
  EXPECT_EQ(Error({"convert", "--password"}), message);
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--", "--password"}), message);
}

TEST_F(OptionsTest, ReadsThePasswordFromAFileOrTheEnvironment) {
  std::string file = dir_.Path("pass");
  // Only the first line is the password, and its line ending is dropped whether it is "\n" or
  // "\r\n": this file gives "from file", without the "\r".
  WriteFile(file, "from file\r\nsecond line\n");
  // With mode 0600 nobody but the owner can read the file, so the check for no warnings below
  // holds whatever umask the test runs under.
  chmod(file.c_str(), 0600);
  environment_["ZELMYSQLPHP_PASSWORD"] = "from environment";

  ZelCommandLine from_file = Parse({"convert", source_, "-o", "o.php", "--password-file", file});
  ASSERT_TRUE(from_file.run) << from_file.standard_error;
  EXPECT_EQ(from_file.options.password, "from file");  // the file wins over the environment
  EXPECT_TRUE(from_file.options.password_given);
  EXPECT_TRUE(from_file.warnings.empty());

  ZelCommandLine from_environment = Parse({"convert", source_, "-o", "o.php"});
  EXPECT_EQ(from_environment.options.password, "from environment");
  EXPECT_TRUE(from_environment.options.password_given);

  // The variable is removed so that the password expected next can have come from the file alone.
  environment_.clear();
  std::string open_file = dir_.Path("open");
  WriteFile(open_file, "pw");
  // Mode 0644 lets the group and others read the file. That brings a warning and not a refusal:
  // the password is still taken.
  chmod(open_file.c_str(), 0644);
  ZelCommandLine warned = Parse({"convert", source_, "-o", "o.php", "--password-file", open_file});
  EXPECT_EQ(warned.options.password, "pw");
  EXPECT_EQ(warned.warnings,
            std::vector<std::string>{"The password file \"" + open_file +
                                     "\" can be read by other users; chmod 600 keeps it yours."});

  Error({"convert", source_, "-o", "o.php", "--password-file", dir_.Path("none")});
}

TEST_F(OptionsTest, ChecksValues) {
  struct Case {
    std::vector<std::string> extra;
    const char* message_part;
  };
  // Several values sit just outside a limit: 65536 is one above the highest port, and 2147483648
  // is one above the largest 32-bit signed integer. The character set and engine values with a
  // space or a semicolon check that only a plain known name is accepted, not a name followed by
  // more SQL.
  for (const Case& c : std::vector<Case>{
           {{"--port", "0"}, "--port"},
           {{"--port", "65536"}, "--port"},
           {{"--port", "x"}, "--port"},
           {{"--batch-rows", "0"}, "--batch-rows"},
           {{"--batch-bytes", "-5"}, "--batch-bytes"},
           {{"--batch-bytes", "2000000000"}, "--batch-bytes"},
           {{"--max-packet", "100"}, "--max-packet"},
           {{"--busy-timeout", "-1"}, "--busy-timeout"},
           {{"--busy-timeout", "2147483648"}, "--busy-timeout"},
           {{"--charset", "utf8; DROP"}, "the character set \"utf8; DROP\""},
           {{"--charset", "latin1 COMMENT='x'"}, "the character set \"latin1 COMMENT='x'\""},
           {{"--charset", "klingon"},
            "the character set \"klingon\" of --charset is not a "
            "character set that MySQL knows"},
           {{"--engine", ""}, "the engine \"\""},
           {{"--engine", "MyISAM"}, "the engine \"MyISAM\" of --engine is not InnoDB"},
           {{"--engine", "InnoDB ROW_FORMAT=x"}, "the engine \"InnoDB ROW_FORMAT=x\""},
           {{"--database", "name "}, "The database \"name \""},
           {{"--frobnicate"}, "--frobnicate"},
       }) {
    // These arguments are valid by themselves, so whatever is refused must come from the extra
    // ones added after them.
    std::vector<std::string> args = {"convert", source_, "-o", "o.php"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_NE(Error(args).find(c.message_part), std::string::npos) << c.extra[0];
  }
  EXPECT_NE(Error({"convert", source_}).find("--output"), std::string::npos);
  // An empty item between two commas is dropped and does not become a table with an empty name.
  EXPECT_EQ(Parse({"convert", source_, "-o", "o.php", "--tables", "a,,b"}).options.tables,
            (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(Error({"convert", dir_.Path("missing.db"), "-o", "o.php"}).find("missing.db"),
            std::string::npos);
  Error({});
  Error({"transmogrify"});
}

// Each format takes its own options only: appending works on a single script alone, the
// runner's options act on nothing in a script.
TEST_F(OptionsTest, EachFormatTakesItsOwnOptions) {
  // No --format is given, so this also shows the runner as the default. The values are limits that
  // must still be accepted: 300 seconds and 1000000000 statements are the highest, 1 byte a part
  // is the lowest.
  ZelCommandLine runner =
      Parse({"convert", source_, "-o", "o.php", "--step-seconds", "300", "--step-statements",
             "1000000000", "--part-bytes", "1", "--no-compress", "--delete-after"});
  ASSERT_TRUE(runner.run) << runner.standard_error;
  EXPECT_EQ(runner.options.format, ZelOutputFormat::kRunner);
  EXPECT_EQ(runner.options.step_seconds, 300);
  EXPECT_EQ(runner.options.step_statements, 1000000000);
  EXPECT_EQ(runner.options.part_bytes, 1);
  EXPECT_TRUE(runner.options.no_compress && runner.options.delete_after);
  ZelCommandLine script =
      Parse({"convert", source_, "-o", "o.php", "--format", "script", "--append", "--legacy-php"});
  ASSERT_TRUE(script.run) << script.standard_error;
  EXPECT_TRUE(script.options.append && script.options.legacy_php);

  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--append"}),
            "zelmysqlphp: --append adds a PHP block to a single script and cannot add to a "
            "runner, whose data is replaced whole; to append, use --format script.\n");
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--format", "runner", "--legacy-php"}),
            "zelmysqlphp: --legacy-php writes a single script for PHP 5, which the runner does "
            "not run on; use it with --format script.\n");
  // These two options are flags and take no value, unlike the step options, which are tried in a
  // loop of their own with the value 9. As 9 is in range for both of those, their refusal can only
  // be about the format.
  for (const char* option : {"--no-compress", "--delete-after"}) {
    EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--format", "script", option}),
              std::string("zelmysqlphp: the option ") + option +
                  " acts on the runner only, not on --format script.\n");
  }
  EXPECT_NE(Error({"convert", source_, "-o", "o.php", "--format", "script", "--part-bytes", "9"})
                .find("--part-bytes acts on the runner only"),
            std::string::npos);
  for (const char* option : {"--step-seconds", "--step-statements"}) {
    EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--format", "script", option, "9"}),
              std::string("zelmysqlphp: the option ") + option +
                  " acts on the runner only, not on --format script.\n");
  }
  // A limit of 0 is still the runner's option: given with the script, it is refused.
  Error({"convert", source_, "-o", "o.php", "--format", "script", "--step-statements", "0"});
  struct Case {
    std::vector<std::string> extra;
    const char* message;
  };
  // A null message means that only the general shape of the error is checked, by Error; the exact
  // sentence is compared once for each option. 301 and 1000000001 are one above their limits, and
  // the upper limit for --part-bytes, 1099511627776, is 2 to the power of 40.
  for (const Case& c : std::vector<Case>{
           {{"--format", "zip"}, "zelmysqlphp: the option --format takes runner or script.\n"},
           {{"--step-seconds", "0"},
            "zelmysqlphp: the option --step-seconds takes a whole number of seconds from 1 to "
            "300.\n"},
           {{"--step-seconds", "301"}, nullptr},
           {{"--step-statements", "-1"},
            "zelmysqlphp: the option --step-statements takes a whole number of statements from 0 "
            "to 1000000000.\n"},
           {{"--step-statements", "1000000001"}, nullptr},
           {{"--step-statements", "2.5"}, nullptr},
           {{"--part-bytes", "0"},
            "zelmysqlphp: the option --part-bytes takes a whole number of bytes from 1 to "
            "1099511627776.\n"},
           {{"--part-bytes", "1x"}, nullptr},
       }) {
    std::vector<std::string> args = {"convert", source_, "-o", "o.php"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::string error = Error(args);
    if (c.message) {
      EXPECT_EQ(error, c.message);
    }
  }
}

TEST_F(OptionsTest, TakesEveryCharacterSetOfMySQLAndOnlyInnoDB) {
  // The last two names repeat earlier ones in other letter case, to show that case is ignored when
  // a name is looked up.
  for (const char* charset :
       {"armscii8", "ascii",   "big5",    "binary", "cp1250", "cp1251",  "cp1256",   "cp1257",
        "cp850",    "cp852",   "cp866",   "cp932",  "dec8",   "eucjpms", "euckr",    "gb18030",
        "gb2312",   "gbk",     "geostd8", "greek",  "hebrew", "hp8",     "keybcs2",  "koi8r",
        "koi8u",    "latin1",  "latin2",  "latin5", "latin7", "macce",   "macroman", "sjis",
        "swe7",     "tis620",  "ucs2",    "ujis",   "utf16",  "utf16le", "utf32",    "utf8",
        "utf8mb3",  "utf8mb4", "UTF8MB4", "Latin1"}) {
    ZelCommandLine line = Parse({"convert", source_, "-o", "o.php", "--charset", charset});
    EXPECT_TRUE(line.run) << charset << ": " << line.standard_error;
    // The character set is kept as it was typed, so "UTF8MB4" stays in capitals. The engine
    // differs: each spelling of it becomes "InnoDB".
    EXPECT_EQ(line.options.charset, charset);
  }
  for (const char* engine : {"InnoDB", "innodb", "INNODB"}) {
    ZelCommandLine line = Parse({"convert", source_, "-o", "o.php", "--engine", engine});
    EXPECT_TRUE(line.run) << engine;
    EXPECT_EQ(line.options.engine, "InnoDB");
  }
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--engine", "MyISAM"}),
            "zelmysqlphp: the engine \"MyISAM\" of --engine is not InnoDB, the one engine that "
            "tables are written with (InnoDB alone keeps the foreign keys).\n");
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--charset", "utf8mb5"}),
            "zelmysqlphp: the character set \"utf8mb5\" of --charset is not a character set "
            "that MySQL knows (such as utf8mb4, latin1 or ascii).\n");
}

TEST_F(OptionsTest, NeverShowsAValueOfTheCommandLineInAnError) {
  const std::string secret = "s3cr3t-Value";
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the whole error line; empty: only checked for the secret
  };
  // The same sentence is expected wherever the option stands and however its value is attached.
  // With the value apart, the parser meets an unknown option and then a stray argument, and must
  // report the option without repeating the argument.
  const std::string unknown_pass =
      "zelmysqlphp: the option --pass is unknown (zelmysqlphp convert --help lists the "
      "options).\n";
  // A secret can slip in at many places: after a mistyped option, glued to a short one, as a
  // surplus argument, as the value of a numeric option or a flag, or in place of the command. An
  // unknown option is named only when its name can be printed on one line; "--pa" with a newline
  // in it gets the general sentence instead.
  for (const Case& c : std::vector<Case>{
           {{"convert", source_, "-o", "o.php", "--pass", secret}, unknown_pass},
           {{"convert", source_, "-o", "o.php", "--pass=" + secret}, unknown_pass},
           {{"convert", "--pass", secret, source_, "-o", "o.php"}, unknown_pass},
           {{"--pass", secret, "convert", source_, "-o", "o.php"}, unknown_pass},
           {{"convert", source_, "-o", "o.php", "-p", secret},
            "zelmysqlphp: the option -p is unknown (zelmysqlphp convert --help lists the "
            "options).\n"},
           {{"convert", source_, "-o", "o.php", "-p" + secret}, ""},
           {{"convert", source_, "-o", "o.php", "--db-password", secret}, ""},
           {{"convert", source_, "-o", "o.php", "--pa\nss=" + secret},
            "zelmysqlphp: an option is unknown (zelmysqlphp convert --help lists the "
            "options).\n"},
           {{"convert", source_, "-o", "o.php", secret},
            "zelmysqlphp: the command line holds more arguments than zelmysqlphp convert takes: "
            "one SOURCE and options, each option's value after it (the arguments are not shown, "
            "as one may be a secret).\n"},
           {{"convert", source_, "-o", "o.php", "--port", secret},
            "zelmysqlphp: the option --port takes a whole number from 1 to 65535.\n"},
           {{"convert", source_, "-o", "o.php", "--batch-rows", secret}, ""},
           {{"convert", source_, "-o", "o.php", "--quiet=" + secret},
            "zelmysqlphp: the option --quiet takes no value.\n"},
           {{"convert", source_, "-o", "o.php", "--user"},
            "zelmysqlphp: the option --user needs a value.\n"},
           {{"convert", source_, "--output"}, "zelmysqlphp: the option --output needs a value.\n"},
           {{"convert", source_},
            "zelmysqlphp: the option --output OUT.php, the script to write, is missing.\n"},
           {{"convert", "-o", "o.php"},
            "zelmysqlphp: SOURCE, the SQLite database to convert, is missing.\n"},
           {{secret, source_},
            "zelmysqlphp: give the command convert: zelmysqlphp convert SOURCE.db -o OUT.php "
            "[options].\n"},
       }) {
    std::string error = Error(c.args);
    // The search is for the first part of the secret and not the whole, so a message that repeats
    // it cut short is caught too.
    EXPECT_EQ(error.find("s3cr3t"), std::string::npos) << error;
    if (!c.message.empty()) {
      EXPECT_EQ(error, c.message);
    }
  }
  // A value that looks like a number is a value, as CLI11 takes it, not an unknown option.
  EXPECT_NE(Error({"convert", source_, "-o", "o.php", "--batch-bytes", "-5"})
                .find("the option --batch-bytes takes a whole number from 1 to 1073741824"),
            std::string::npos);
  // After "--" every argument is SOURCE or too many; none is an option.
  EXPECT_TRUE(Parse({"convert", "-o", "o.php", "--", source_}).run);
}

TEST_F(OptionsTest, TakesTheOldestServersPlannedFor) {
  ZelCommandLine line = Parse({"convert", source_, "-o", "o.php"});
  ASSERT_TRUE(line.run);
  EXPECT_EQ(line.options.min_server.Text(), "MySQL 5.7.9 and MariaDB 10.2.2");
  // Parts left out of a version count as 0: "mysql-5.6" becomes 5.6.0 and "mariadb-10.1" becomes
  // 10.1.0.
  line = Parse({"convert", source_, "-o", "o.php", "--min-server", "mysql-5.6,mariadb-10.1"});
  ASSERT_TRUE(line.run) << line.standard_error;
  EXPECT_EQ(line.options.min_server.Text(), "MySQL 5.6.0 and MariaDB 10.1.0");
  // 767 bytes is InnoDB's limit for one indexed column in its older row formats. With utf8mb4, at
  // up to 4 bytes a character, that leaves room for 191 characters (764 bytes).
  EXPECT_EQ(line.options.min_server.KeyPrefixBytes(), 767);
  line = Parse({"convert", source_, "-o", "o.php", "--min-server=mariadb-10.6"});
  ASSERT_TRUE(line.run) << line.standard_error;
  // Naming MariaDB alone leaves MySQL out of the plan altogether; its default of 5.7.9 is not kept
  // beside the given item.
  EXPECT_FALSE(line.options.min_server.mysql);
  // A version whose part is no plain number is refused, not printed as "MySQL 5.7.-1".
  for (const char* value : {"mysql-5.7.-1", "mariadb-10.-2.2", "mysql-5.07", "mysql-5.7.9 "}) {
    // Each value is close to a valid one: a negative part, a part with a leading zero, or a
    // trailing space. A lenient number reader would accept some of them, so the whole text of
    // every part has to be checked.
    EXPECT_NE(Error({"convert", source_, "-o", "o.php", "--min-server", value})
                  .find("the option --min-server takes one or two comma-separated items"),
              std::string::npos)
        << value;
  }
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--min-server", "s3cr3t"}),
            "zelmysqlphp: the option --min-server takes one or two comma-separated items, each "
            "mysql- or mariadb- and a version, such as mysql-5.7.9,mariadb-10.2.2 (MySQL 5.6.0 "
            "and MariaDB 10.0.0 at least; the value is not shown here).\n");
}

TEST_F(OptionsTest, NamesTheFilesThatAreMissing) {
  // The sentences are compared whole, so that the kind of file (database, project or password
  // file) and its path are both right. The last two cases use the existing source, which leaves
  // the file named by the option as the only one missing.
  EXPECT_EQ(
      Error({"convert", dir_.Path("missing.db"), "-o", "o.php"}),
      "zelmysqlphp: the SQLite database \"" + dir_.Path("missing.db") + "\" does not exist.\n");
  EXPECT_EQ(Error({"convert", dir_.Root().string(), "-o", "o.php"}),
            "zelmysqlphp: the SQLite database \"" + dir_.Root().string() +
                "\" is a folder, not a file.\n");
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--project", dir_.Path("none.json")}),
            "zelmysqlphp: the project file \"" + dir_.Path("none.json") + "\" does not exist.\n");
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php", "--password-file", dir_.Path("none")}),
            "zelmysqlphp: the password file \"" + dir_.Path("none") + "\" does not exist.\n");
}

// SOURCE must be a regular file: anything else is refused by its kind before it is opened (a
// pipe would keep SQLite waiting for a writer, a device reads as an empty database).
TEST_F(OptionsTest, TakesOnlyARegularFileAsTheSource) {
  const std::string pipe = dir_.Path("pipe.db");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string socket_path = dir_.Path("socket.db");
  const int socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket_fd, 0);
  // The address starts zeroed and the path must be shorter than sun_path, so at least one zero
  // byte remains after the copy to end the name. A long temporary folder stops the test at the
  // check below instead of writing past the array.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  // Binding is what creates the socket's entry in the folder. Nothing needs to listen on it, as
  // the refusal depends on the kind of file alone.
  ASSERT_EQ(::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A symbolic link is judged by what it leads to: the links to the pipe and to /dev/null are
  // refused like their targets, and the one to the database is taken.
  const std::string to_pipe = dir_.Path("to-pipe.db");
  const std::string to_null = dir_.Path("to-null.db");
  const std::string to_source = dir_.Path("to-source.db");
  std::filesystem::create_symlink(pipe, to_pipe);
  std::filesystem::create_symlink("/dev/null", to_null);
  std::filesystem::create_symlink(source_, to_source);
  const std::string pipe_problem =
      " is a pipe, not a regular file; SQLite reads a database from a regular file only, so "
      "save it into one first.\n";
  struct Case {
    std::string source;
    std::string refusal;  // empty: taken
  };
  for (const Case& c : std::vector<Case>{
           {pipe, pipe_problem},
           {to_pipe, pipe_problem},
           {"/dev/null", " is a character device, not a regular file.\n"},
           {"/dev/zero", " is a character device, not a regular file.\n"},
           {to_null, " is a character device, not a regular file.\n"},
           {socket_path, " is a socket, not a regular file.\n"},
           {dir_.Root().string(), " is a folder, not a file.\n"},
           {to_source, ""},
       }) {
    if (c.refusal.empty()) {
      ZelCommandLine line = Parse({"convert", c.source, "-o", "o.php"});
      EXPECT_TRUE(line.run) << c.source << ": " << line.standard_error;
      continue;
    }
    // The message repeats the path as it was given, so for a link it names the link and not its
    // target.
    EXPECT_EQ(Error({"convert", c.source, "-o", "o.php"}),
              "zelmysqlphp: the SQLite database \"" + c.source + "\"" + c.refusal)
        << c.source;
  }
  ::close(socket_fd);
}

TEST_F(OptionsTest, RefusesAPasswordThatIsNotUtf8) {
  std::string file = dir_.Path("latin1-pass");
  // The byte E9 is "é" in Latin-1. In UTF-8 it can only begin a sequence of three bytes, and here
  // the line ends right after it, so the text is invalid.
  WriteFile(file, "caf\xE9\n");
  chmod(file.c_str(), 0600);
  std::string error = Error({"convert", source_, "-o", "o.php", "--password-file", file});
  EXPECT_EQ(error, "zelmysqlphp: the password in the password file \"" + file +
                       "\" is not valid UTF-8; save the file in UTF-8.\n");
  environment_["ZELMYSQLPHP_PASSWORD"] = "caf\xE9";
  EXPECT_EQ(Error({"convert", source_, "-o", "o.php"}),
            "zelmysqlphp: the password in the environment variable ZELMYSQLPHP_PASSWORD is not "
            "valid UTF-8.\n");
  // C3 A9 is the same letter "é" in UTF-8. It is accepted and reaches the options byte for byte,
  // without conversion.
  environment_["ZELMYSQLPHP_PASSWORD"] = "caf\xC3\xA9";
  ZelCommandLine line = Parse({"convert", source_, "-o", "o.php"});
  ASSERT_TRUE(line.run) << line.standard_error;
  EXPECT_EQ(line.options.password, "caf\xC3\xA9");
}

TEST_F(OptionsTest, ShowsHelpAndVersion) {
  // Help and version end the run without an error: run is false as for a refusal, but the status
  // is 0 and the text goes to standard output. Neither needs SOURCE or an output file.
  ZelCommandLine help = Parse({"--help"});
  EXPECT_FALSE(help.run);
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.standard_output.find("convert"), std::string::npos);
  ZelCommandLine convert_help = Parse({"convert", "--help"});
  EXPECT_EQ(convert_help.exit_status, 0);
  // The list is kept by hand, and an option added to the program is checked here only once it is
  // added too. The last entry is no option but the environment variable for the password, which
  // the help must mention as well.
  for (const char* option : {"--output",
                             "--database",
                             "--host",
                             "--port",
                             "--user",
                             "--password-file",
                             "--crlf",
                             "--no-backquotes",
                             "--no-comments",
                             "--drop-database",
                             "--append",
                             "--tables",
                             "--no-data",
                             "--no-views",
                             "--charset",
                             "--engine",
                             "--batch-rows",
                             "--batch-bytes",
                             "--max-packet",
                             "--legacy-php",
                             "--project",
                             "--save-project",
                             "--quiet",
                             "--min-server",
                             "ZELMYSQLPHP_PASSWORD"}) {
    EXPECT_NE(convert_help.standard_output.find(option), std::string::npos) << option;
  }
  ZelCommandLine version = Parse({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.standard_output, VersionText() + "\n");
  // Only the start is compared, because what follows "3." depends on the SQLite library in use.
  // The program's own version is written out, so raising it means changing this line.
  EXPECT_TRUE(VersionText().starts_with("zelmysqlphp 1.6.0 (SQLite 3."));
}

}  // namespace
