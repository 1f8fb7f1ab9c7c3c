#include "e2e/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace zel_e2e {

namespace {

std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// One prepared statement, finalized with the object.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
      throw std::runtime_error("SQLite cannot prepare \"" + sql + "\": " + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void BindText(int position, const std::string& text) {
    Check(sqlite3_bind_text(statement_, position, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
  }
  void Bind(int position, const SqliteValue& value) {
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
        Check(sqlite3_bind_blob64(statement_, position, value.bytes.data(), value.bytes.size(),
                                  SQLITE_TRANSIENT));
        break;
      case SqliteValue::Kind::kNull:
        Check(sqlite3_bind_null(statement_, position));
        break;
    }
  }
  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("SQLite statement failed: ") + sqlite3_errmsg(db_));
  }
  void Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  int Columns() const { return sqlite3_column_count(statement_); }
  std::string ColumnName(int column) const { return sqlite3_column_name(statement_, column); }
  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    return text == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(text),
                             static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }
  int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  DumpValue Value(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
      case SQLITE_INTEGER:
        return DumpValue::Number(CanonicalNumber(Integer(column)));
      case SQLITE_FLOAT:
        return DumpValue::Number(CanonicalNumber(sqlite3_column_double(statement_, column)));
      case SQLITE_TEXT:
        return DumpValue::Bytes(Text(column));
      case SQLITE_BLOB: {
        const void* blob = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return DumpValue::Bytes(blob == nullptr ? std::string()
                                                : std::string(static_cast<const char*>(blob),
                                                              static_cast<size_t>(size)));
      }
      default:
        return DumpValue::Null();
    }
  }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) {
      throw std::runtime_error(std::string("SQLite cannot bind a value: ") + sqlite3_errmsg(db_));
    }
  }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("SQLite cannot open " + path + ": " + why);
  }
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(db_); }

void SqliteDatabase::Exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw std::runtime_error("SQLite failed: " + why);
  }
}

void SqliteDatabase::Insert(const std::string& sql,
                            const std::vector<std::vector<SqliteValue>>& rows) {
  Exec("BEGIN;");
  Statement statement(db_, sql);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) statement.Bind(static_cast<int>(i + 1), row[i]);
    statement.Step();
    statement.Reset();
  }
  Exec("COMMIT;");
}

DumpTable SqliteDatabase::ReadRows(const std::string& name, const std::string& select) {
  DumpTable table;
  table.name = name;
  Statement rows(db_, select);
  for (int c = 0; c < rows.Columns(); ++c) table.columns.push_back(rows.ColumnName(c));
  while (rows.Step()) {
    std::vector<DumpValue> row;
    for (int c = 0; c < rows.Columns(); ++c) row.push_back(rows.Value(c));
    table.rows.push_back(std::move(row));
  }
  return table;
}

DatabaseDump SqliteDatabase::Dump() {
  DatabaseDump dump;
  std::vector<std::pair<std::string, std::string>> objects;  // type, name
  {
    Statement list(db_,
                   "SELECT type, name, sql FROM sqlite_schema WHERE type IN ('table', 'view')"
                   " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid;");
    while (list.Step()) {
      const std::string type = list.Text(0);
      const std::string name = list.Text(1);
      if (type == "view") {
        // A view that SQLite cannot read (one that calls a program's own functions) is in the
        // dump by its name alone, as an unreadable table is.
        DumpTable view;
        try {
          view = ReadRows(name, "SELECT * FROM " + Quoted(name) + ";");
        } catch (const std::exception&) {
          view = DumpTable{};
          view.name = name;
        }
        view.ordered = Upper(list.Text(2)).find("ORDER BY") != std::string::npos;
        dump.views.push_back(std::move(view));
      } else {
        objects.emplace_back(type, name);
      }
    }
  }
  // The primary key of each table by column name, for foreign keys that name none.
  std::map<std::string, std::vector<std::string>> primary_keys;
  // A table that SQLite cannot read (a virtual table whose module it lacks) is in the dump by its
  // name alone, so that a conversion must name it when it does not arrive.
  std::set<std::string> unreadable;
  for (const auto& [type, name] : objects) {
    DumpTable table;
    try {
      table = ReadRows(name, "SELECT * FROM " + Quoted(name) + ";");
    } catch (const std::exception&) {
      table.name = name;
      dump.tables.push_back(std::move(table));
      unreadable.insert(name);
      continue;
    }
    std::vector<std::pair<int64_t, std::string>> key;
    Statement columns(db_, "SELECT name, pk FROM pragma_table_info(?) ORDER BY cid;");
    columns.BindText(1, name);
    while (columns.Step()) {
      if (columns.Integer(1) > 0) key.emplace_back(columns.Integer(1), columns.Text(0));
    }
    std::sort(key.begin(), key.end());
    DumpIndex primary{name, "PRIMARY", true, true, {}};
    for (const auto& [position, column] : key) {
      primary.columns.push_back(column);
      const auto at = std::find(table.columns.begin(), table.columns.end(), column);
      table.key.push_back(static_cast<size_t>(at - table.columns.begin()));
    }
    if (!primary.columns.empty()) dump.indexes.push_back(primary);
    primary_keys[name] = primary.columns;

    Statement indexes(db_,
                      "SELECT name, \"unique\", origin FROM pragma_index_list(?)"
                      " WHERE origin <> 'pk' ORDER BY name;");
    indexes.BindText(1, name);
    while (indexes.Step()) {
      DumpIndex index{name, indexes.Text(0), false, indexes.Integer(1) != 0, {}};
      Statement parts(db_,
                      "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1"
                      " ORDER BY seqno;");
      parts.BindText(1, index.name);
      while (parts.Step()) {
        const std::string column = parts.IsNull(0) ? "(expression)" : parts.Text(0);
        index.columns.push_back(column + (parts.Integer(1) != 0 ? " DESC" : ""));
      }
      dump.indexes.push_back(std::move(index));
    }
    dump.tables.push_back(std::move(table));
  }
  for (const auto& [type, name] : objects) {
    if (unreadable.count(name)) continue;
    Statement keys(db_,
                   "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete"
                   " FROM pragma_foreign_key_list(?) ORDER BY id, seq;");
    keys.BindText(1, name);
    int64_t current = -1;
    while (keys.Step()) {
      if (keys.Integer(0) != current) {
        current = keys.Integer(0);
        dump.foreign_keys.push_back(
            DumpForeignKey{name, "", {}, keys.Text(1), {}, keys.Text(5), keys.Text(4)});
      }
      DumpForeignKey& key = dump.foreign_keys.back();
      key.columns.push_back(keys.Text(2));
      if (!keys.IsNull(3)) key.referenced_columns.push_back(keys.Text(3));
    }
  }
  for (DumpForeignKey& key : dump.foreign_keys) {
    if (key.referenced_columns.empty()) key.referenced_columns = primary_keys[key.referenced_table];
  }
  for (DumpTable& table : dump.tables) SortRows(table);
  for (DumpTable& view : dump.views) SortRows(view);
  return dump;
}

}  // namespace zel_e2e
