/*
 * Owns one SQLite connection, writes through it and reads the whole database back as a dump. Dump
 * works in passes: it lists the schema, reading views at once and setting tables aside; then it
 * reads each table's rows, primary key and indexes; then the foreign keys. `primary_keys` and
 * `unreadable`, filled in the table pass, steer the foreign-key steps. Rows are sorted last, when
 * everything has been collected.
 */
#include "e2e/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "e2e/sqlite_statement.h"

namespace zel_e2e {

namespace {

// A value read from SQLite as the canonical dump holds it.
DumpValue DumpValueOf(const SqliteValue& value) {
  switch (value.kind) {
    case SqliteValue::Kind::kInteger:
      return DumpValue::Number(CanonicalNumber(value.integer));
    case SqliteValue::Kind::kReal:
      return DumpValue::Number(CanonicalNumber(value.real));
    // Text and blobs both become Bytes, so the dump does not tell one from the other.
    case SqliteValue::Kind::kText:
    case SqliteValue::Kind::kBlob:
      return DumpValue::Bytes(value.bytes);
    case SqliteValue::Kind::kNull:
      break;
  }
  return DumpValue::Null();
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    // SQLite hands back a handle even when opening fails, except when it could not allocate one.
    // The message belongs to that handle, so it is copied before the close. The close has to
    // happen here, because the destructor does not run when a constructor throws.
    const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("SQLite cannot open " + path + ": " + why);
  }
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(db_); }

void SqliteDatabase::Exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // Copied first, since the buffer that SQLite allocated for the message is freed on the next
    // line.
    const std::string why = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw std::runtime_error("SQLite failed: " + why);
  }
}

void SqliteDatabase::Insert(const std::string& sql,
                            const std::vector<std::vector<SqliteValue>>& rows) {
  // One transaction around all rows spares SQLite a commit for each of them.
  Exec("BEGIN;");
  SqliteStatement statement(db_, sql);
  for (const auto& row : rows) {
    // SQLite counts parameters from 1. A row shorter than the parameter list leaves the rest NULL,
    // because Reset clears the bindings of the row before.
    for (size_t i = 0; i < row.size(); ++i) statement.Bind(static_cast<int>(i + 1), row[i]);
    statement.Step();
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    statement.Reset();
  }
  Exec("COMMIT;");
}

DumpTable SqliteDatabase::ReadRows(const std::string& name, const std::string& select) {
  DumpTable table;
  table.name = name;
  SqliteStatement rows(db_, select);
  // The names come from the prepared statement and not from a row, so an empty table still has its
  // columns in the dump.
  for (int c = 0; c < rows.Columns(); ++c) table.columns.push_back(rows.ColumnName(c));
  while (rows.Step()) {
    std::vector<DumpValue> row;
    for (int c = 0; c < rows.Columns(); ++c) row.push_back(DumpValueOf(rows.Value(c)));
    table.rows.push_back(std::move(row));
  }
  return table;
}

DatabaseDump SqliteDatabase::Dump() {
  DatabaseDump dump;
  std::vector<std::pair<std::string, std::string>> objects;  // type, name
  {
    // In LIKE a bare underscore matches any character. Escaped, it leaves out only names that
    // start with "sqlite_", and a table named "sqlitex" stays in.
    SqliteStatement list(db_,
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
          view = ReadRows(name, "SELECT * FROM " + SqliteQuoted(name) + ";");
        } catch (const std::exception&) {
          view = DumpTable{};
          view.name = name;
        }
        // The schema keeps the SQL as its author typed it, so upper case lets "order by" match
        // too.
        view.ordered = AsciiUpper(list.Text(2)).find("ORDER BY") != std::string::npos;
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
      table = ReadRows(name, "SELECT * FROM " + SqliteQuoted(name) + ";");
    } catch (const std::exception&) {
      table.name = name;
      dump.tables.push_back(std::move(table));
      unreadable.insert(name);
      continue;
    }
    // `pk` is a column's position within the primary key, from 1, or 0 outside it. Sorting the
    // pairs restores the key's own order: for columns (a, b) with PRIMARY KEY (b, a) they become
    // (1, b), (2, a), and table.key becomes {1, 0}.
    std::vector<std::pair<int64_t, std::string>> key;
    SqliteStatement columns(db_, "SELECT name, pk FROM pragma_table_info(?) ORDER BY cid;");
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
    // A table that declares no primary key gets no such index, but still an empty entry in
    // `primary_keys`.
    if (!primary.columns.empty()) dump.indexes.push_back(primary);
    primary_keys[name] = primary.columns;

    // Indexes of origin 'pk' are skipped because the primary key was added above. It is built from
    // the columns since an INTEGER PRIMARY KEY is the rowid itself and has no index to list.
    SqliteStatement indexes(db_,
                            "SELECT name, \"unique\", origin FROM pragma_index_list(?)"
                            " WHERE origin <> 'pk' ORDER BY name;");
    indexes.BindText(1, name);
    while (indexes.Step()) {
      DumpIndex index{name, indexes.Text(0), false, indexes.Integer(1) != 0, {}};
      // `key = 1` drops the extra columns that SQLite appends to find the table's row. An index on
      // (a, b DESC) gives "a" and "b DESC"; an expression has no column name, so a fixed marker
      // stands for it.
      SqliteStatement parts(db_,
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
    SqliteStatement keys(db_,
                         "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete"
                         " FROM pragma_foreign_key_list(?) ORDER BY id, seq;");
    keys.BindText(1, name);
    // SQLite numbers a table's foreign keys from 0, so -1 makes the first row start a new entry.
    // Each row is one column pair, and rows with the same id belong together: FOREIGN KEY (a, b)
    // REFERENCES p (x, y) arrives as two rows and becomes one entry.
    int64_t current = -1;
    while (keys.Step()) {
      if (keys.Integer(0) != current) {
        current = keys.Integer(0);
        dump.foreign_keys.push_back(
            DumpForeignKey{name, "", {}, keys.Text(1), {}, keys.Text(5), keys.Text(4)});
      }
      DumpForeignKey& key = dump.foreign_keys.back();
      key.columns.push_back(keys.Text(2));
      // "to" is NULL when the REFERENCES clause names no columns; the list then stays empty until
      // the loop below fills it.
      if (!keys.IsNull(3)) key.referenced_columns.push_back(keys.Text(3));
    }
  }
  // This waits until all tables have been read, because a foreign key may refer to a table that
  // comes later in the schema. If the referenced table has no recorded key, the list stays empty.
  for (DumpForeignKey& key : dump.foreign_keys) {
    if (key.referenced_columns.empty()) key.referenced_columns = primary_keys[key.referenced_table];
  }
  for (DumpTable& table : dump.tables) SortRows(table);
  for (DumpTable& view : dump.views) SortRows(view);
  return dump;
}

}  // namespace zel_e2e
