/*
 * Wraps one prepared statement: it is compiled on construction, then bound, stepped, read column
 * by column and reset for another run. Failures in preparing, binding and stepping become
 * exceptions that carry the connection's message, while TryStep turns a refusal into false. Column
 * values are read from the current row, so they belong after a Step that returned true. The
 * connection is borrowed and must outlive the statement.
 */
#include "e2e/sqlite_statement.h"

#include <sqlite3.h>

#include <stdexcept>

namespace zel_e2e {

std::string SqliteQuoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
  // Only the first statement in `sql` is compiled. On failure SQLite leaves the statement null, so
  // throwing from the constructor leaves nothing to finalize.
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr) !=
      SQLITE_OK) {
    throw std::runtime_error("SQLite cannot prepare \"" + sql + "\": " + sqlite3_errmsg(db));
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::BindText(int position, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string may be gone by the
  // time of Step.
  Check(sqlite3_bind_text(statement_, position, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT));
}

void SqliteStatement::Bind(int position, const SqliteValue& value) {
  switch (value.kind) {
    case SqliteValue::Kind::kInteger:
      Check(sqlite3_bind_int64(statement_, position, value.integer));
      break;
    case SqliteValue::Kind::kReal:
      Check(sqlite3_bind_double(statement_, position, value.real));
      break;
    case SqliteValue::Kind::kText:
      BindText(position, value.bytes);
      break;
    case SqliteValue::Kind::kBlob:
      // An empty string still has a non-null data pointer, so an empty blob is bound as a blob of
      // length 0 and not as NULL.
      Check(sqlite3_bind_blob64(statement_, position, value.bytes.data(), value.bytes.size(),
                                SQLITE_TRANSIENT));
      break;
    case SqliteValue::Kind::kNull:
      Check(sqlite3_bind_null(statement_, position));
      break;
  }
}

bool SqliteStatement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  throw std::runtime_error(std::string("SQLite statement failed: ") + sqlite3_errmsg(db_));
}

bool SqliteStatement::TryStep() {
  const int result = sqlite3_step(statement_);
  // Resetting at once, whatever the result, leaves the statement ready for the next attempt after
  // a refusal.
  Reset();
  return result == SQLITE_DONE;
}

void SqliteStatement::Reset() {
  // sqlite3_reset reports the error of the last step again, so its result is not checked. It also
  // keeps the bindings, hence the second call.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

int SqliteStatement::Columns() const { return sqlite3_column_count(statement_); }

std::string SqliteStatement::ColumnName(int column) const {
  return sqlite3_column_name(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
  // The text is fetched before its length, because fetching it may convert the value and so change
  // the byte count. NULL reads as an empty string; IsNull tells the two apart.
  const auto* text = sqlite3_column_text(statement_, column);
  return text == nullptr
             ? std::string()
             : std::string(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

int64_t SqliteStatement::Integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

SqliteValue SqliteStatement::Value(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
      // The namespace is spelled out because the member functions Integer and Text hide the free
      // functions that make a SqliteValue.
      return zel_e2e::Integer(Integer(column));
    case SQLITE_FLOAT:
      return Real(sqlite3_column_double(statement_, column));
    case SQLITE_TEXT:
      return zel_e2e::Text(Text(column));
    case SQLITE_BLOB: {
      const void* blob = sqlite3_column_blob(statement_, column);
      const int size = sqlite3_column_bytes(statement_, column);
      // SQLite returns a null pointer for a blob of length 0, which must stay a blob and not turn
      // into NULL.
      return Blob(blob == nullptr
                      ? std::string()
                      : std::string(static_cast<const char*>(blob), static_cast<size_t>(size)));
    }
    default:
      return Null();
  }
}

void SqliteStatement::Check(int result) {
  if (result != SQLITE_OK) {
    throw std::runtime_error(std::string("SQLite cannot bind a value: ") + sqlite3_errmsg(db_));
  }
}

}  // namespace zel_e2e
