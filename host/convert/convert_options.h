// The choices of one conversion: the source and the output, the connection of the script,
// what is converted and how, and the batch limits of the rows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/mapping/server_floor.h"
#include "host/source/sqlite_source.h"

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
// How long the source is waited for while another connection locks it (sqlite3_busy_timeout):
// 5 seconds by default, at most what SQLite's int holds.
inline constexpr int kDefaultBusyTimeoutMs = kDefaultSourceBusyTimeoutMs;
inline constexpr int kMaxBusyTimeoutMs = 2147483647;
// Worker threads that read and format the rows: by default the machine's cores, at most 8, past
// which the output's single writer is the limit.
inline constexpr int kMaxThreads = 8;

// What the conversion writes: the runner with its data folder (the streamed run), or the single
// PHP script of every statement.
enum class ZelOutputFormat { kRunner, kScript };
// The time budget of one HTTP request of the runner: 3 seconds, so that the page, which sends
// request after request, shows progress every few seconds whatever a server's buffers hold back
// until a request ends; well below a 30-second max_execution_time.
inline constexpr int kDefaultStepSeconds = 3;
inline constexpr int kMaxStepSeconds = 300;
// The statements one HTTP request of the runner may run before it ends its step: 0, the
// default, sets no limit besides the time budget. A limit by count keeps the steps the same on
// every server (for tests, and for servers where statements are slow to commit).
inline constexpr int64_t kMaxStepStatements = 1000000000;
// SQL text of one data part before it is cut at the next statement: 8 MiB, which the runner
// reads in a fraction of a step and an upload takes at once.
inline constexpr int64_t kDefaultPartBytes = int64_t{8} << 20;
inline constexpr int64_t kMaxPartBytes = int64_t{1} << 40;

// The environment variable that may hold the connection password.
inline constexpr char kPasswordVariable[] = "ZELMYSQLPHP_PASSWORD";

// The threads a conversion uses: `threads` when given, else the machine's cores, at most
// kMaxThreads; at least 1.
inline int ConversionThreads(int threads) {
  if (threads > 0) return std::min(threads, kMaxThreads);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : std::min(static_cast<int>(cores), kMaxThreads);
}

struct ZelConvertOptions {
  std::string source;                           // the SQLite database
  int busy_timeout_ms = kDefaultBusyTimeoutMs;  // waiting while another connection locks it
  std::string output;                           // the runner, or the PHP script
  ZelOutputFormat format = ZelOutputFormat::kRunner;
  int step_seconds = kDefaultStepSeconds;
  int64_t step_statements = 0;  // --step-statements; 0: no limit besides step_seconds
  int64_t part_bytes = kDefaultPartBytes;
  bool no_compress = false;
  bool delete_after = false;  // the runner deletes itself and its data after a verified run
  std::string database;       // default: the source file's base name without its extension
  std::string host = "localhost";
  int port = 3306;
  std::string user;
  std::string password;         // from the password file or the environment, never the command line
  std::string password_file;    // empty when the password came from the environment or not at all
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
  std::string engine = "InnoDB";  // the only engine the tables are written with
  int64_t batch_rows = kDefaultBatchRows;
  int64_t batch_bytes = kDefaultBatchBytes;
  int64_t max_packet = kDefaultMaxPacket;
  int threads = 0;  // --threads; 0: the machine's cores, at most kMaxThreads
  // The rows go through the library's recordset on one thread instead of the row formatter: the
  // reference that the formatter's output is compared with, byte for byte.
  bool library_rows = false;
  bool legacy_php = false;
  ZelServerFloor min_server;  // --min-server: the oldest servers the script must run on
  std::string project;        // --project: the earlier choices to take over
  std::string save_project;   // --save-project: where to save this conversion's choices
  bool quiet = false;
  // Long names (without dashes) of the options given on the command line, so that choices
  // taken over from a project yield only to those.
  std::set<std::string> given;
};
