/*
 * Fills the empty tables of a SQLite database with made-up rows that its own constraints accept.
 * The schema is first read into Table records: columns, foreign keys and the literals found in the
 * SQL. Tables are then taken in rounds, parents before children, and each gets a ValueMaker of its
 * own and goes through FillTable. No constraint is worked out beforehand: SQLite judges each
 * insert, and a refused row is drawn again. Foreign keys must be switched on before the first
 * insert, or rows without a parent would pass.
 */
#include "e2e/corpus/seeded_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>

#include "e2e/sqlite_database.h"
#include "e2e/sqlite_statement.h"

namespace zel_e2e {

namespace {

// Generated columns get no Column, since SQLite refuses an explicit value for them.
struct Column {
  std::string name;
  std::string type;  // as declared, upper case
  bool not_null = false;
  bool in_key = false;     // of the primary key or a unique index
  bool rowid_key = false;  // INTEGER PRIMARY KEY: SQLite numbers it
};

// A foreign key: its columns and the referenced table's columns in the same order.
struct ForeignKey {
  std::vector<std::string> columns;
  std::string parent;
  std::vector<std::string> parent_columns;  // empty: the parent's primary key
};

struct Table {
  std::string name;
  std::string sql;
  bool without_rowid = false;
  std::vector<Column> columns;
  std::vector<ForeignKey> foreign_keys;
  std::vector<std::string> text_literals;
  std::vector<std::string> number_literals;
};

// The string and number literals of a statement's text (the table's own, or a trigger's on it),
// among which are the values that its CHECKs and the triggers that refuse rows allow.
void ReadLiterals(const std::string& sql, Table& table) {
  // The scan steps over whole strings and quoted names, so digits inside them are not taken for
  // numbers. A digit that follows a letter, digit or underscore belongs to a word: col1 gives
  // nothing, while VARCHAR(40) gives 40.
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (c == '\'') {
      std::string literal;
      size_t j = i + 1;
      for (; j < sql.size(); ++j) {
        if (sql[j] == '\'') {
          // A doubled quote stands for one quote inside the string, so 'O''Brien' is collected as
          // O'Brien.
          if (j + 1 < sql.size() && sql[j + 1] == '\'') {
            literal += '\'';
            ++j;
            continue;
          }
          break;
        }
        literal += sql[j];
      }
      table.text_literals.push_back(literal);
      i = j + 1;
    } else if (c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      size_t j = sql.find(close, i + 1);
      i = j == std::string::npos ? sql.size() : j + 1;
    } else if (c >= '0' && c <= '9' &&
               (i == 0 ||
                !(isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_'))) {
      size_t j = i;
      while (j < sql.size() && (isdigit(static_cast<unsigned char>(sql[j])) || sql[j] == '.')) ++j;
      table.number_literals.push_back(sql.substr(i, j - i));
      i = j;
    } else {
      ++i;
    }
  }
}

// Tables come in the order of their schema rows. Their literals are gathered first, then those of
// the triggers, which are added to the table the trigger is on, and last the columns and keys of
// each table.
std::vector<Table> ReadTables(sqlite3* db) {
  std::vector<Table> tables;
  SqliteStatement list(db,
                       "SELECT l.name, l.wr, s.sql FROM pragma_table_list AS l"
                       " JOIN sqlite_schema AS s ON s.name = l.name"
                       " WHERE l.schema = 'main' AND l.type = 'table' AND s.type = 'table'"
                       " AND l.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY s.rowid;");
  while (list.Step()) {
    Table table;
    table.name = list.Text(0);
    table.without_rowid = list.Integer(1) != 0;
    table.sql = list.Text(2);
    ReadLiterals(table.sql, table);
    tables.push_back(std::move(table));
  }
  SqliteStatement triggers(db, "SELECT tbl_name, sql FROM sqlite_schema WHERE type = 'trigger';");
  while (triggers.Step()) {
    for (Table& table : tables) {
      if (table.name == triggers.Text(0)) ReadLiterals(triggers.Text(1), table);
    }
  }
  for (Table& table : tables) {
    std::set<std::string> key_columns;
    SqliteStatement columns(db,
                            "SELECT name, type, \"notnull\", pk, hidden FROM pragma_table_xinfo(?)"
                            " ORDER BY cid;");
    columns.BindText(1, table.name);
    int primary_columns = 0;
    while (columns.Step()) {
      if (columns.Integer(4) != 0) continue;  // a generated column
      Column column{columns.Text(0), AsciiUpper(columns.Text(1)), columns.Integer(2) != 0,
                    columns.Integer(3) > 0, false};
      // At this point in_key means the primary key alone; the columns of unique indexes are added
      // further down, after rowid_key has been decided from this count.
      primary_columns += column.in_key ? 1 : 0;
      table.columns.push_back(std::move(column));
    }
    // Needs the complete count of primary-key columns, hence a second pass. With PRIMARY KEY (a,
    // b) the count is 2, so neither column stands for the rowid and both need values, even when
    // they are declared INTEGER.
    for (Column& column : table.columns) {
      column.rowid_key =
          primary_columns == 1 && column.in_key && column.type == "INTEGER" && !table.without_rowid;
    }
    SqliteStatement unique(
        db,
        "SELECT i.name FROM pragma_index_list(?) AS l, pragma_index_info(l.name) AS i"
        " WHERE l.\"unique\" = 1;");
    unique.BindText(1, table.name);
    while (unique.Step()) key_columns.insert(unique.Text(0));
    // Each column of a unique index is marked, also when the index spans several columns. Such a
    // column gets values that depend on the row number and is not made NULL by chance.
    for (Column& column : table.columns)
      column.in_key = column.in_key || key_columns.count(column.name);

    SqliteStatement keys(db,
                         "SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?)"
                         " ORDER BY id, seq;");
    keys.BindText(1, table.name);
    // SQLite numbers foreign keys from 0, so -1 differs from the first id and opens the first key.
    // The order by id and seq keeps the columns of one key together and in their declared order.
    int64_t current = -1;
    while (keys.Step()) {
      if (keys.Integer(0) != current) {
        current = keys.Integer(0);
        table.foreign_keys.push_back(ForeignKey{{}, keys.Text(1), {}});
      }
      table.foreign_keys.back().columns.push_back(keys.Text(2));
      // The referenced column is NULL when the declaration names just the parent table. The list
      // then stays empty, and FillTable asks PrimaryKeyOf for the columns.
      if (!keys.IsNull(3)) table.foreign_keys.back().parent_columns.push_back(keys.Text(3));
    }
  }
  return tables;
}

int64_t RowCount(sqlite3* db, const std::string& table) {
  SqliteStatement count(db, "SELECT count(*) FROM " + SqliteQuoted(table) + ";");
  count.Step();
  return count.Integer(0);
}

// The columns that a foreign key without a column list references: the parent's primary key,
// or its rowid.
std::vector<std::string> PrimaryKeyOf(sqlite3* db, const std::string& table) {
  std::vector<std::pair<int64_t, std::string>> key;
  SqliteStatement columns(db, "SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0;");
  columns.BindText(1, table);
  while (columns.Step()) key.emplace_back(columns.Integer(1), columns.Text(0));
  // The pk number is the column's place within the key, counted from 1, and may differ from the
  // column order. For PRIMARY KEY (b, a) the sort gives b, a, which matches the order of the
  // child's columns.
  std::sort(key.begin(), key.end());
  std::vector<std::string> names;
  for (const auto& entry : key) names.push_back(entry.second);
  if (names.empty()) names.push_back("rowid");
  return names;
}

// The number in the parentheses of a declared type ("VARCHAR(40)" gives 40), if any.
std::optional<size_t> DeclaredLength(const std::string& type) {
  // Reads just the first number, so DECIMAL(10,2) gives 10. Parentheses without leading digits, or
  // a length of 0, count as no length.
  const size_t open = type.find('(');
  if (open == std::string::npos) return std::nullopt;
  size_t length = 0;
  size_t i = open + 1;
  while (i < type.size() && type[i] == ' ') ++i;
  const size_t digits = i;
  while (i < type.size() && isdigit(static_cast<unsigned char>(type[i]))) {
    length = length * 10 + static_cast<size_t>(type[i] - '0');
    ++i;
  }
  if (i == digits || length == 0) return std::nullopt;
  return length;
}

// The first `characters` characters of a UTF-8 text.
std::string CutCharacters(const std::string& text, size_t characters) {
  // Continuation bytes, which have the bits 10 at the top, go with the byte before them, so a
  // character is not split. "Zürich" cut to 2 characters gives "Zü", which is 3 bytes.
  size_t i = 0;
  for (size_t n = 0; i < text.size() && n < characters; ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

// Makes the values of one table's rows.
class ValueMaker {
 public:
  // The values depend on the seed and on the order of the draws, so an added or moved draw changes
  // the values that come after it.
  explicit ValueMaker(uint64_t seed) : random_(seed) {}

  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  // The count must be at least 1, as 0 would wrap around in count - 1. Callers that pick from a
  // list check first that it is not empty.
  size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }

  // Chooses a value by looking for parts of the upper-case type name, so the order of the tests
  // matters. DATETIME has to be tested before DATE, which it contains, and TIMESTAMP before TIME.
  // A literal from the table's SQL is tried ahead of the type's own values.
  SqliteValue For(const Table& table, const Column& column, int row) {
    const std::string& type = column.type;
    if (!column.not_null && !column.in_key && Chance(0.12)) return Null();
    const bool text_type = type.find("CHAR") != std::string::npos ||
                           type.find("CLOB") != std::string::npos ||
                           type.find("TEXT") != std::string::npos;
    const bool integer_type = type.find("INT") != std::string::npos;
    // A value that the table's own SQL names (a CHECK's IN list, a default).
    if (Chance(0.35)) {
      // Words such as those in CHECK (state IN ('open', 'done')) would hardly be hit by random
      // text. As a literal is taken in about a third of the draws, other values still get their
      // turn.
      if (text_type && !table.text_literals.empty()) {
        return Text(table.text_literals[Pick(table.text_literals.size())]);
      }
      if (!text_type && !table.number_literals.empty()) {
        const std::string& number = table.number_literals[Pick(table.number_literals.size())];
        // A literal with a point becomes a real and one without becomes an integer: 0.5 is bound
        // as a real, 10 as an integer.
        if (number.find('.') == std::string::npos) return Integer(std::stoll(number));
        return Real(std::stod(number));
      }
    }
    if (type.find("BOOL") != std::string::npos) return Integer(static_cast<int64_t>(Pick(2)));
    if (type.find("DATETIME") != std::string::npos || type.find("TIMESTAMP") != std::string::npos) {
      return Text(Date(row) + " " + Time());
    }
    if (type.find("DATE") != std::string::npos) return Text(Date(row));
    if (type.find("TIME") != std::string::npos && !integer_type) return Text(Time());
    if (integer_type) return Integer(IntegerValue(column, row));
    if (text_type) return Text(TextValue(column, row));
    if (type.find("BLOB") != std::string::npos) return Blob(BlobValue(row));
    if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
        type.find("DOUB") != std::string::npos) {
      return Real(RealValue());
    }
    if (!type.empty()) {  // NUMERIC affinity
      return Chance(0.5) ? Integer(IntegerValue(column, row)) : Real(RealValue());
    }
    // No declared type: any storage class.
    switch (Pick(4)) {
      case 0:
        return Integer(IntegerValue(column, row));
      case 1:
        return Real(RealValue());
      case 2:
        return Blob(BlobValue(row));
      default:
        return Text(TextValue(column, row));
    }
  }

 private:
  int64_t IntegerValue(const Column& column, int row) {
    // Each row has its own range of a thousand: row 2 draws from 2000 to 2999, so the values drawn
    // here for two rows cannot collide.
    if (column.in_key) return row * 1000 + static_cast<int64_t>(Pick(1000));
    // One in ten of the other integers may be far larger, up to 4096 * (2^30 - 1), which does not
    // fit in 32 bits. The rest run from -1000 to 18999.
    if (Chance(0.1)) return static_cast<int64_t>(Pick(1u << 30)) * 4096;
    return static_cast<int64_t>(Pick(20000)) - 1000;
  }
  double RealValue() { return std::uniform_real_distribution<double>(-1e5, 1e5)(random_); }
  std::string TextValue(const Column& column, int row) {
    // The words bring in several scripts, a quote, a space and a backslash, which need care when
    // text is written into SQL or cut by length.
    static const char* const kWords[] = {"alpha",     "Zürich", "Жук",         "naïve",   "O'Brien",
                                         "two words", "中文",   "back\\slash", "ελληνικά"};
    std::string text = std::string(kWords[Pick(std::size(kWords))]) + "-" + std::to_string(row) +
                       "-" + std::to_string(Pick(100000));
    // The cut may remove the row number: VARCHAR(3) leaves "alp" of "alpha-2-517". Two rows can
    // then get the same text, and a unique key relies on the retries in FillTable.
    if (const auto length = DeclaredLength(column.type)) text = CutCharacters(text, *length);
    return text;
  }
  std::string BlobValue(int row) {
    std::string bytes(1 + Pick(24), '\0');
    for (char& b : bytes) b = static_cast<char>(Pick(256));
    // The row number in the first byte keeps the blobs of different rows apart, even when they are
    // one byte long.
    bytes[0] = static_cast<char>(row);
    return bytes;
  }
  std::string Date(int row) {
    char text[48];
    // The day stays between 1 and 28, so the date exists in any month. For row 3 and a draw of 26,
    // (3 + 26) % 28 is 1, which gives day 2.
    snprintf(text, sizeof text, "%04d-%02d-%02d", 1990 + static_cast<int>(Pick(40)),
             1 + static_cast<int>(Pick(12)), 1 + (row + static_cast<int>(Pick(27))) % 28);
    return text;
  }
  std::string Time() {
    char text[48];
    snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(Pick(24)),
             static_cast<int>(Pick(60)), static_cast<int>(Pick(60)));
    return text;
  }

  std::mt19937_64 random_;
};

constexpr int kRowsPerTable = 4;
// Bounds the work on a table whose constraints the generic values cannot meet: at most 4 * 60 =
// 240 inserts are tried.
constexpr int kTriesPerRow = 60;

// Tries to insert kRowsPerTable rows into `table`; returns how many went in. A foreign key whose
// parent holds no row leaves its columns NULL when they may be, else the table waits.
int FillTable(sqlite3* db, const Table& table, ValueMaker& values) {
  std::vector<const Column*> columns;
  for (const Column& column : table.columns) {
    // The rowid key is left out of the INSERT, so SQLite numbers the row itself. A table with no
    // other column to fill is inserted with DEFAULT VALUES.
    if (!column.rowid_key) columns.push_back(&column);
  }
  std::string sql = "INSERT INTO " + SqliteQuoted(table.name);
  if (columns.empty()) {
    sql += " DEFAULT VALUES;";
  } else {
    std::string names;
    std::string marks;
    for (const Column* column : columns) {
      names += (names.empty() ? "" : ", ") + SqliteQuoted(column->name);
      marks += marks.empty() ? "?" : ", ?";
    }
    sql += " (" + names + ") VALUES (" + marks + ");";
  }
  SqliteStatement insert(db, sql);

  // The referenced rows of each foreign key.
  std::vector<std::vector<std::vector<SqliteValue>>> parents;
  // The parent rows are read once, before the first insert. An empty table that references itself
  // therefore finds no rows here, and those columns are set to NULL.
  for (const ForeignKey& key : table.foreign_keys) {
    const std::vector<std::string> referenced =
        key.parent_columns.empty() ? PrimaryKeyOf(db, key.parent) : key.parent_columns;
    std::string select;
    for (const std::string& column : referenced) {
      select += (select.empty() ? "" : ", ") + (column == "rowid" ? column : SqliteQuoted(column));
    }
    std::vector<std::vector<SqliteValue>> rows;
    try {
      SqliteStatement read(db,
                           "SELECT " + select + " FROM " + SqliteQuoted(key.parent) + " LIMIT 50;");
      while (read.Step()) {
        std::vector<SqliteValue> row;
        for (size_t c = 0; c < referenced.size(); ++c)
          row.push_back(read.Value(static_cast<int>(c)));
        rows.push_back(std::move(row));
      }
    } catch (const std::exception&) {
      // A parent that does not exist: its columns stay NULL, or the rows are refused.
    }
    parents.push_back(std::move(rows));
  }

  int inserted = 0;
  for (int row = 1; row <= kRowsPerTable; ++row) {
    for (int attempt = 0; attempt < kTriesPerRow; ++attempt) {
      // Each attempt draws the whole row anew, as the refusal does not tell which value was at
      // fault.
      std::map<std::string, SqliteValue> row_values;
      for (const Column* column : columns) {
        row_values[column->name] = values.For(table, *column, row);
      }
      // Runs after the general values and overwrites them. All columns of one key come from the
      // same parent row, because a composite key needs a combination that exists there. When two
      // keys share a column, the later key decides its value.
      for (size_t k = 0; k < table.foreign_keys.size(); ++k) {
        const ForeignKey& key = table.foreign_keys[k];
        // One time in ten the key is left NULL although parents exist. If a column is NOT NULL,
        // that attempt is refused and the next one draws again.
        const bool take_parent = !parents[k].empty() && !values.Chance(0.1);
        const std::vector<SqliteValue>* parent =
            take_parent ? &parents[k][values.Pick(parents[k].size())] : nullptr;
        for (size_t c = 0; c < key.columns.size(); ++c) {
          row_values[key.columns[c]] =
              parent != nullptr && c < parent->size() ? (*parent)[c] : Null();
        }
      }
      for (size_t i = 0; i < columns.size(); ++i) {
        insert.Bind(static_cast<int>(i + 1), row_values[columns[i]->name]);
      }
      if (insert.TryStep()) {
        ++inserted;
        break;
      }
    }
  }
  return inserted;
}

}  // namespace

// The work is done in rounds: each round collects the tables whose parents are no longer waiting,
// fills them and takes them off the waiting set.
SeededFill FillEmptyTables(const std::string& path, uint64_t seed, const std::string& extension) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    const std::string why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    // SQLite may hand out a connection even when opening fails, so it is closed here, after its
    // message has been copied. Closing a null pointer does nothing.
    sqlite3_close(db);
    throw std::runtime_error("SQLite cannot open " + path + ": " + why);
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
  if (!extension.empty()) {
    char* error = nullptr;
    // This setting opens the C function for loading extensions and leaves the SQL function
    // load_extension() disabled.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    if (sqlite3_load_extension(db, extension.c_str(), nullptr, &error) != SQLITE_OK) {
      const std::string why = error != nullptr ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error("SQLite cannot load the extension " + extension + ": " + why);
    }
  }
  // Foreign keys are a setting of the connection, and they have to be on for SQLite to refuse rows
  // without a parent. With synchronous off, SQLite does not wait for the disk after each insert.
  sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF;", nullptr, nullptr,
               nullptr);

  std::vector<Table> tables = ReadTables(db);
  // Holds pointers into tables, so that vector must not grow or be reordered from here on.
  std::vector<const Table*> empty;
  for (const Table& table : tables) {
    if (RowCount(db, table.name) == 0) empty.push_back(&table);
  }
  // Parents first: a table waits while a table it references waits; when every waiting table
  // waits for another (a cycle), all are tried as they are.
  SeededFill fill;
  std::set<std::string> waiting;
  for (const Table* table : empty) waiting.insert(table->name);
  while (!waiting.empty()) {
    std::vector<const Table*> ready;
    for (const Table* table : empty) {
      if (!waiting.count(table->name)) continue;
      bool parents_ready = true;
      for (const ForeignKey& key : table->foreign_keys) {
        // A reference to the table itself does not hold it back, or it would never be ready. A
        // parent that already had rows, or that does not exist, is not in the waiting set either.
        parents_ready = parents_ready && (key.parent == table->name || !waiting.count(key.parent));
      }
      if (parents_ready) ready.push_back(table);
    }
    // If a references b and b references a, neither becomes ready. Both are then tried in list
    // order: the first finds no parent rows and gets NULLs, and the second can use the rows that
    // the first received.
    const bool cycle = ready.empty();
    if (cycle) {
      for (const Table* table : empty) {
        if (waiting.count(table->name)) ready.push_back(table);
      }
    }
    for (const Table* table : ready) {
      // Mixing in the name gives each table its own sequence, so the draws for one table do not
      // shift those of the next. std::hash may differ between standard libraries, and the rows
      // with it.
      ValueMaker values(seed ^ std::hash<std::string>()(table->name));
      FillTable(db, *table, values);
      // The table leaves the set whether or not it took rows. Otherwise one that refuses them all
      // would block its children, and the loop would not end.
      waiting.erase(table->name);
      (RowCount(db, table->name) > 0 ? fill.filled : fill.still_empty).push_back(table->name);
    }
  }
  return fill;
}

}  // namespace zel_e2e
