// The manifest of one conversion, which the runner carries: the connection, the session, the
// oldest servers planned for, the run's options, the data parts with their sizes and hashes,
// and per table the rows and the checksum that verification compares. One line of JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/runner/data_part_file.h"
#include "host/runner/table_checksum.h"

struct ZelManifestTable {
  std::string name;  // on MySQL
  int64_t rows = 0;
  std::string order_key;  // the backquoted single-column integer primary key; empty: none
  std::string row_text;   // RowTextExpression of the exact columns; empty: no exact column
  std::string checksum;   // decimal; empty: no exact column
  // The sums of its DOUBLE and of its DECIMAL columns, where it has such columns.
  std::vector<ZelNumberSum> number_sums;
};

// The oldest servers planned for: utf8mb4 keys of 3072 bytes and the JSON-free DDL written.
inline constexpr char kMinMySQL[] = "5.7.9";
inline constexpr char kMinMariaDB[] = "10.2.2";

struct ZelManifest {
  std::string conversion;  // 32 hexadecimal digits
  std::string tool;        // "ZelCoreMySQLPHP 1.6.0"
  std::string created;     // "2026-12-24T22:00:00Z"
  std::string key_sha256;
  std::string host;
  int port = 3306;
  std::string user;
  std::string password;
  std::string database;
  std::vector<std::string> session;  // statements without their ";"
  // The oldest MySQL and MariaDB planned for ("5.7.9"); empty: that vendor is not planned for.
  std::string min_mysql = kMinMySQL;
  std::string min_mariadb = kMinMariaDB;
  bool drop_database = false;
  bool delete_after = false;
  int step_seconds = 3;
  // The statements of the data (and chunks of the verification) that one HTTP request of the
  // runner takes at most, besides step_seconds; 0: no such limit. The command line ignores it.
  int64_t step_statements = 0;
  int64_t largest_statement = 0;
  // The table of the largest statement and its rows where that statement is an INSERT (a row
  // alone larger than the server's max_allowed_packet, which a smaller --batch-bytes cannot
  // split, when the rows are 1); empty and 0 otherwise.
  std::string largest_statement_table;
  int64_t largest_statement_rows = 0;
  std::string data_folder;                // its name beside the runner: "shop.data"
  int64_t chunk_bytes = kPartChunkBytes;  // of the parts' chunk_sha256
  std::vector<ZelDataPart> parts;
  int64_t steps = 0;
  std::vector<ZelManifestTable> tables;
  // The values whose text the runner asks of the server (NumberTextProbes).
  std::vector<ZelNumberProbe> number_texts;
  std::vector<std::string> views;
  std::vector<std::string> triggers;
  std::vector<std::string> checks;
  // The host's warnings: what the conversion left out or changed, each a sentence with its reason.
  std::vector<std::string> warnings;
  std::vector<std::string> privileges;
};

// The privileges that a run needs on the database: SELECT, INSERT, UPDATE, DELETE and CREATE
// always (the progress table, the load, the verification), then by what the data holds.
std::vector<std::string> RequiredPrivileges(bool alters, bool foreign_keys, bool views,
                                            bool triggers, bool drop_database);

// "ZelCoreMySQLPHP <version>".
std::string ToolName();
// The current time in UTC, as ISO 8601 to the second: "2026-12-24T22:00:00Z".
std::string UtcNow();

// The manifest as one line of JSON (UTF-8, no line feed in it). Throws CZelHostError when a
// text is not valid UTF-8.
std::string ManifestJson(const ZelManifest& manifest);
