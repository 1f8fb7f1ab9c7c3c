// SQLite databases of the end-to-end tests, through SQLite's C library: made from SQL or with
// bound values, and read back as a canonical dump (tables, indexes, foreign keys, views).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "e2e/canonical_dump.h"

struct sqlite3;

namespace zel_e2e {

// A value bound to a statement: NULL, an integer, a real, a text or a blob.
struct SqliteValue {
  enum class Kind { kNull, kInteger, kReal, kText, kBlob };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;  // of a text or a blob
};
inline SqliteValue Null() { return SqliteValue{}; }
inline SqliteValue Integer(int64_t value) {
  return SqliteValue{SqliteValue::Kind::kInteger, value, 0, ""};
}
inline SqliteValue Real(double value) {
  return SqliteValue{SqliteValue::Kind::kReal, 0, value, ""};
}
inline SqliteValue Text(std::string text) {
  return SqliteValue{SqliteValue::Kind::kText, 0, 0, std::move(text)};
}
inline SqliteValue Blob(std::string bytes) {
  return SqliteValue{SqliteValue::Kind::kBlob, 0, 0, std::move(bytes)};
}

// An open database. Every failure throws std::runtime_error with SQLite's message.
class SqliteDatabase {
 public:
  // Opens the file, creating it when missing.
  explicit SqliteDatabase(const std::string& path);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Runs one or more statements.
  void Exec(const std::string& sql);
  // Runs one statement once for each row of values, bound to its parameters in order.
  void Insert(const std::string& sql, const std::vector<std::vector<SqliteValue>>& rows);
  // The canonical dump of the whole database: every table but SQLite's own, with its rows;
  // its indexes (the primary key included, also a rowid one) and foreign keys; and the rows
  // of every view, ordered when its SQL holds ORDER BY.
  DatabaseDump Dump();

 private:
  DumpTable ReadRows(const std::string& name, const std::string& select);

  sqlite3* db_ = nullptr;
};

}  // namespace zel_e2e
