// The command line of zelmysqlphp: `zelmysqlphp convert SOURCE.db -o OUT.php [options]`,
// parsed into the choices of one conversion, checked, and the texts of --help and --version.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Batch limits of a multi-row INSERT: it ends at whichever comes first. Measured on a million
// rows and on rows of 4 kB (README, "Batches"): 1,000 rows and 1 MB run as fast as any larger
// batch on the server and keep the host's memory small, and 1,000,000 bytes stay under
// max_allowed_packet of every MySQL (1 MiB before 5.6.6).
inline constexpr int64_t kDefaultBatchRows = 1000;
inline constexpr int64_t kDefaultBatchBytes = 1000000;
// The largest batch that MySQL's max_allowed_packet can take at all.
inline constexpr int64_t kMaxBatchBytes = int64_t{1} << 30;
// The server's max_allowed_packet that a statement must fit: MariaDB's default, 16 MiB (MySQL
// 8.0 has 64 MiB, 5.6 and 5.7 have 4 MiB). A row whose INSERT alone is larger is an error.
inline constexpr int64_t kDefaultMaxPacket = int64_t{16} << 20;

// The environment variable that may hold the connection password.
inline constexpr char kPasswordVariable[] = "ZELMYSQLPHP_PASSWORD";

struct ZelConvertOptions {
  std::string source;  // the SQLite database
  std::string output;  // the PHP script
  std::string database;  // default: the source file's base name without its extension
  std::string host = "localhost";
  int port = 3306;
  std::string user;
  std::string password;       // from the password file or the environment, never the command line
  std::string password_file;  // empty when the password came from the environment or not at all
  bool password_given = false;  // a password file or the environment variable supplied one
  bool crlf = false;
  bool no_backquotes = false;
  bool no_comments = false;
  bool drop_database = false;
  bool append = false;
  std::vector<std::string> tables;  // only these tables; empty for all
  bool no_data = false;
  bool no_views = false;
  std::string charset = "utf8mb4";
  std::string engine = "InnoDB";
  int64_t batch_rows = kDefaultBatchRows;
  int64_t batch_bytes = kDefaultBatchBytes;
  int64_t max_packet = kDefaultMaxPacket;
  bool legacy_php = false;
  std::string project;       // --project: the earlier choices to take over
  std::string save_project;  // --save-project: where to save this conversion's choices
  bool quiet = false;
  // Long names (without dashes) of the options given on the command line, so that choices
  // taken over from a project yield only to those.
  std::set<std::string> given;
};

// The outcome of parsing: either a conversion to run, or texts to show and an exit status.
struct ZelCommandLine {
  bool run = false;             // convert with `options`
  int exit_status = 0;          // when not run: 0 after --help or --version, 2 after an error
  std::string standard_output;  // help or version text
  std::string standard_error;   // the error sentence, "zelmysqlphp: ..." and a line feed
  std::vector<std::string> warnings;  // sentences to show before converting
  ZelConvertOptions options;
};

// Looks up an environment variable; nullopt when it is not set.
using ZelEnvironment = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> ProcessEnvironment(const std::string& name);

// Parses and checks the command line (argv[0] is the program). A password anywhere on the
// command line is refused before anything else. Reads the password file when one is given.
// Never throws for a bad command line: the error is in the result.
ZelCommandLine ParseCommandLine(int argc, const char* const* argv,
                                const ZelEnvironment& environment = ProcessEnvironment);

// "zelmysqlphp 1.6.0 (SQLite 3.40.1)".
std::string VersionText();
