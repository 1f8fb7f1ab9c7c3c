// The pieces of SQLite's C library that the end-to-end tests' SQLite readers and writers share:
// the quoting of a name, ASCII upper case, and one prepared statement.
#pragma once

#include <cstdint>
#include <string>

#include "e2e/sqlite_database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zel_e2e {

// `name` as a SQLite identifier: in double quotes, each double quote doubled.
std::string SqliteQuoted(const std::string& name);

// `text` with the ASCII letters a to z in upper case, every other byte as it is.
std::string AsciiUpper(std::string text);

// One prepared statement over an open connection, finalized with the object. Every failure but
// TryStep's throws std::runtime_error with SQLite's message.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binds the parameter at `position` (from 1).
  void BindText(int position, const std::string& text);
  void Bind(int position, const SqliteValue& value);
  // True while there is a row.
  bool Step();
  // Runs a statement that returns no row once and resets it, its bindings cleared; false when
  // SQLite refused it (a constraint, a trigger).
  bool TryStep();
  // Makes the statement ready to run again, its bindings cleared.
  void Reset();

  // The current row's columns.
  int Columns() const;
  std::string ColumnName(int column) const;
  std::string Text(int column) const;
  int64_t Integer(int column) const;
  bool IsNull(int column) const;
  SqliteValue Value(int column) const;

 private:
  void Check(int result);

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace zel_e2e
