#include "host/source/sqlite_source.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "host/base/ascii_case.h"
#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/source/source_file.h"

namespace {

// Finalizes a statement at the end of a scope.
class StatementGuard {
 public:
  explicit StatementGuard(sqlite3_stmt* statement) : statement_(statement) {}
  StatementGuard(const StatementGuard&) = delete;
  StatementGuard& operator=(const StatementGuard&) = delete;
  ~StatementGuard() { sqlite3_finalize(statement_); }

  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

std::optional<std::string> ColumnOptionalText(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return ColumnText(statement, column);
}

// Attempts at opening the readers on the state of the database that the source reads.
constexpr int kReaderAttempts = 3;
// The page cache of a reader, in KiB: a reader reads a table or a range of it from start to
// end, which a small cache serves as well as a large one (measured on a million rows: 256 KiB
// read as fast as 1 MiB, with 6 MB less memory for 7 readers).
constexpr int kReaderCacheKib = 256;

// A connection outside every transaction that reads PRAGMA data_version, which changes when
// another connection has committed since the last reading.
class DataVersionWatch {
 public:
  DataVersionWatch(const std::string& path, int busy_timeout_ms) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_busy_timeout(db_, busy_timeout_ms);
  }
  DataVersionWatch(const DataVersionWatch&) = delete;
  DataVersionWatch& operator=(const DataVersionWatch&) = delete;
  ~DataVersionWatch() { sqlite3_close(db_); }

  // The data version now; none when it cannot be read.
  std::optional<int64_t> Read() {
    if (!db_) return std::nullopt;
    sqlite3_stmt* statement = nullptr;
    std::optional<int64_t> version;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      version = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return version;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The name under which a query reaches the rowid of `table`: the first of its three names
// that no column has taken; none for a table without rowid or whose columns took all three.
std::optional<std::string> RowidName(const ZelSourceTable& table) {
  if (table.without_rowid || table.is_virtual) return std::nullopt;
  for (const char* rowid : {"rowid", "_rowid_", "oid"}) {
    bool taken = std::any_of(table.columns.begin(), table.columns.end(),
                             [&](const auto& c) { return EqualsAsciiNoCase(c.name, rowid); });
    if (!taken) return std::string(rowid);
  }
  return std::nullopt;
}

// The query of CountOrphans.
std::string OrphanCountSql(const ZelSourceTable& table, const ZelSourceForeignKey& key) {
  std::string sql = "SELECT count(*) FROM " + QuoteSQLiteName(table.name) + " AS c WHERE ";
  std::string match;
  for (size_t i = 0; i < key.columns.size(); ++i) {
    std::string child = "c." + QuoteSQLiteName(key.columns[i]);
    sql += child + " IS NOT NULL AND ";
    if (i) match += " AND ";
    match += "p." + QuoteSQLiteName(key.referenced_columns[i]) + " = " + child;
  }
  sql += "NOT EXISTS (SELECT 1 FROM " + QuoteSQLiteName(key.referenced_table) + " AS p WHERE " +
         match + ")";
  return sql;
}

std::string OrphanCountWhat(const ZelSourceTable& table, const ZelSourceForeignKey& key) {
  return "The foreign key of the table " + Quoted(table.name) + " to the table " +
         Quoted(key.referenced_table) + " cannot be checked";
}

// A prepared statement on the connection of `source`, which the caller finalizes. Throws the
// source's error (CZelSQLiteSource::Failed) with `what`.
sqlite3_stmt* PrepareOn(const CZelSQLiteSource& source, const std::string& sql,
                        const std::string& what) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(source.Handle(), sql.c_str(), static_cast<int>(sql.size()), &statement,
                         nullptr) != SQLITE_OK) {
    CZelSQLiteError error = source.Failed(what);
    sqlite3_finalize(statement);
    throw error;
  }
  return statement;
}

// Whether the last error on `db` is a lock (SQLITE_BUSY or SQLITE_LOCKED).
bool IsLockError(sqlite3* db) {
  int code = sqlite3_errcode(db) & 0xff;  // the primary code of an extended one
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Why SQLite cannot read the virtual table `name`, nullopt when it can. SQLite connects the
// table to its module to describe its columns, and the module reaches what it reads its rows
// from (the content table or view of an FTS table) only when a row is read: a missing module,
// one that refuses the table, or content that SQLite cannot read (a function or collating
// sequence it lacks) makes one of the two fail, which leaves this one table unreadable. Throws
// the source's error with `what` when the database is locked.
std::optional<std::string> VirtualTableProblem(const CZelSQLiteSource& source,
                                               const std::string& name, const std::string& what) {
  sqlite3* db = source.Handle();
  std::optional<std::string> problem;
  auto fails = [&](const std::string& sql, bool bind_name) {
    sqlite3_stmt* probe = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &probe, nullptr);
    if (rc == SQLITE_OK) {
      if (bind_name) {
        sqlite3_bind_text(probe, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      }
      rc = sqlite3_step(probe);
    }
    const bool failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    if (failed && IsLockError(db)) {
      CZelSQLiteError error = source.Failed(what);
      sqlite3_finalize(probe);
      throw error;
    }
    if (failed) problem = sqlite3_errmsg(db);
    sqlite3_finalize(probe);
    return failed;
  };
  if (fails("SELECT * FROM pragma_table_xinfo(?1)", true) ||
      fails("SELECT 1 FROM " + QuoteSQLiteName(name) + " LIMIT 1", false)) {
    return problem;
  }
  return std::nullopt;
}

// The columns of `table` in order, hidden columns of a virtual table left out; each collation
// BINARY until ReadColumnMetadata reads it. Throws the source's error with `what`, and
// CZelHostError when the table has no columns.
void ReadColumns(const CZelSQLiteSource& source, ZelSourceTable& table, const std::string& what) {
  StatementGuard columns(PrepareOn(
      source,
      "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1) "
      "ORDER BY cid",
      what));
  sqlite3_bind_text(columns.get(), 1, table.name.c_str(), static_cast<int>(table.name.size()),
                    SQLITE_TRANSIENT);
  int rc;
  while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
    int hidden = sqlite3_column_int(columns.get(), 5);
    if (hidden == 1) continue;  // a hidden column of a virtual table
    ZelSourceColumn column;
    column.name = ColumnText(columns.get(), 0);
    column.declared_type = ColumnText(columns.get(), 1);
    column.not_null = sqlite3_column_int(columns.get(), 2) != 0;
    column.default_text = ColumnOptionalText(columns.get(), 3);
    column.primary_key_position = sqlite3_column_int(columns.get(), 4);
    column.generated = hidden == 2 || hidden == 3;
    column.collation = "BINARY";
    table.columns.push_back(std::move(column));
  }
  if (rc != SQLITE_DONE) throw source.Failed(what);
  if (table.columns.empty()) throw CZelHostError(what + ": it has no columns.");
}

// The indexes of `table` in creation order, without their columns: by the rowid of the
// index's row of the schema (`schema_rows`), an index without one (the primary key of a table
// WITHOUT ROWID) first, then in the reverse of the order pragma_index_list numbers them.
// Throws the source's error with `what`.
template <typename SchemaRows>
void ReadIndexList(const CZelSQLiteSource& source, const SchemaRows& schema_rows,
                   ZelSourceTable& table, const std::string& what) {
  StatementGuard indexes(PrepareOn(
      source,
      "SELECT l.name, l.\"unique\", l.origin, l.partial, l.seq FROM pragma_index_list(?1) AS l",
      what));
  sqlite3_bind_text(indexes.get(), 1, table.name.c_str(), static_cast<int>(table.name.size()),
                    SQLITE_TRANSIENT);
  struct Listed {
    std::optional<int64_t> rowid;
    int64_t seq = 0;
    ZelSourceIndex index;
  };
  std::vector<Listed> listed;
  int rc;
  while ((rc = sqlite3_step(indexes.get())) == SQLITE_ROW) {
    Listed entry;
    ZelSourceIndex& index = entry.index;
    index.name = ColumnText(indexes.get(), 0);
    index.unique = sqlite3_column_int(indexes.get(), 1) != 0;
    std::string origin = ColumnText(indexes.get(), 2);
    index.origin = origin == "pk"  ? ZelSourceIndex::Origin::kPrimaryKey
                   : origin == "u" ? ZelSourceIndex::Origin::kUnique
                                   : ZelSourceIndex::Origin::kCreateIndex;
    index.partial = sqlite3_column_int(indexes.get(), 3) != 0;
    entry.seq = sqlite3_column_int64(indexes.get(), 4);
    if (auto row = schema_rows.find(index.name); row != schema_rows.end()) {
      entry.rowid = row->second.rowid;
      index.sql = row->second.sql;
    }
    listed.push_back(std::move(entry));
  }
  if (rc != SQLITE_DONE) throw source.Failed(what);
  // As ORDER BY rowid, seq DESC orders them: no rowid (NULL) before every rowid.
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (a.rowid != b.rowid) return !a.rowid || (b.rowid && *a.rowid < *b.rowid);
    return a.seq > b.seq;
  });
  for (Listed& entry : listed) table.indexes.push_back(std::move(entry.index));
}

// The key columns of `index`, an index of `table`, in order with their order and collations;
// an expression among them is left out and marks the index. Throws the source's error naming
// the index.
void ReadIndexColumns(const CZelSQLiteSource& source, const ZelSourceTable& table,
                      ZelSourceIndex& index) {
  const std::string index_what =
      "The index " + Quoted(index.name) + " of the table " + Quoted(table.name) + " cannot be read";
  StatementGuard parts(
      PrepareOn(source,
                "SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?1) WHERE key = 1 "
                "ORDER BY seqno",
                index_what));
  sqlite3_bind_text(parts.get(), 1, index.name.c_str(), static_cast<int>(index.name.size()),
                    SQLITE_TRANSIENT);
  int rc;
  while ((rc = sqlite3_step(parts.get())) == SQLITE_ROW) {
    if (sqlite3_column_int(parts.get(), 0) == -2 ||
        sqlite3_column_type(parts.get(), 1) == SQLITE_NULL) {
      index.has_expressions = true;
      continue;
    }
    index.columns.push_back(ColumnText(parts.get(), 1));
    index.descending.push_back(sqlite3_column_int(parts.get(), 2) != 0);
    index.collations.push_back(ColumnText(parts.get(), 3));
  }
  if (rc != SQLITE_DONE) throw source.Failed(index_what);
}

// The rowid alias of `table`, whose columns and indexes are read: the one primary-key column
// declared exactly INTEGER in a table with a rowid, -1 when there is none. SQLite gives such a
// key no index of its own, which tells it apart from "INTEGER PRIMARY KEY DESC" and from keys of
// other declared types.
int RowidAlias(const ZelSourceTable& table) {
  if (table.without_rowid || table.is_virtual) return -1;
  int key_columns = 0;
  int candidate = -1;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].primary_key_position > 0) {
      ++key_columns;
      candidate = static_cast<int>(i);
    }
  }
  bool key_has_index = std::any_of(table.indexes.begin(), table.indexes.end(), [](const auto& x) {
    return x.origin == ZelSourceIndex::Origin::kPrimaryKey;
  });
  if (key_columns == 1 && !key_has_index &&
      EqualsAsciiNoCase(table.columns[static_cast<size_t>(candidate)].declared_type, "INTEGER")) {
    return candidate;
  }
  return -1;
}

// The foreign keys of `table` in declaration order; a key written without a column list is
// marked to_primary_key, its referenced columns left to the plan. Throws the source's error with
// `what`.
void ReadForeignKeys(const CZelSQLiteSource& source, ZelSourceTable& table,
                     const std::string& what) {
  // SQLite numbers a table's foreign keys from the last declared one.
  StatementGuard keys(PrepareOn(source,
                                "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete "
                                "FROM pragma_foreign_key_list(?1) ORDER BY id DESC, seq",
                                what));
  sqlite3_bind_text(keys.get(), 1, table.name.c_str(), static_cast<int>(table.name.size()),
                    SQLITE_TRANSIENT);
  int rc;
  int current_id = -1;
  std::vector<bool> implicit;  // per key: references the parent's primary key implicitly
  while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW) {
    int id = sqlite3_column_int(keys.get(), 0);
    if (table.foreign_keys.empty() || id != current_id) {
      current_id = id;
      ZelSourceForeignKey key;
      key.referenced_table = ColumnText(keys.get(), 1);
      key.on_update = ColumnText(keys.get(), 4);
      key.on_delete = ColumnText(keys.get(), 5);
      table.foreign_keys.push_back(std::move(key));
      implicit.push_back(false);
    }
    auto& key = table.foreign_keys.back();
    key.columns.push_back(ColumnText(keys.get(), 2));
    if (sqlite3_column_type(keys.get(), 3) == SQLITE_NULL) {
      implicit.back() = true;
    } else {
      key.referenced_columns.push_back(ColumnText(keys.get(), 3));
    }
  }
  if (rc != SQLITE_DONE) throw source.Failed(what);
  for (size_t k = 0; k < table.foreign_keys.size(); ++k) {
    if (!implicit[k]) continue;
    // Resolved by the plan from the referenced table, which may not be converted at all.
    table.foreign_keys[k].referenced_columns.clear();
    table.foreign_keys[k].to_primary_key = true;
  }
}

}  // namespace

int SourceColumnIndex(const ZelSourceTable& table, std::string_view name) {
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].name == name) return static_cast<int>(i);
  }
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (EqualsAsciiNoCase(table.columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::vector<int> PrimaryKeyColumns(const ZelSourceTable& table) {
  std::vector<std::pair<int, int>> key;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    int position = table.columns[i].primary_key_position;
    if (position > 0) key.emplace_back(position, static_cast<int>(i));
  }
  std::sort(key.begin(), key.end());
  std::vector<int> columns;
  for (const auto& entry : key) columns.push_back(entry.second);
  return columns;
}

std::string QuoteSQLiteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

CZelSQLiteSource::CZelSQLiteSource(const std::string& path, int busy_timeout_ms, int readers,
                                   const std::function<void()>& between_snapshots)
    : path_(path), busy_timeout_ms_(busy_timeout_ms < 0 ? 0 : busy_timeout_ms) {
  Connect(0);
  try {
    if (readers <= 0) {
      BeginSnapshot();
      return;
    }
    // No snapshot can be handed from one connection to another in this SQLite, so a change is
    // detected instead: a watch connection outside every transaction reads the database's data
    // version before this connection's transaction begins and again once every reader's has
    // begun. The same number means that no other connection committed in between, so that all
    // of them read the same state.
    DataVersionWatch watch(path, busy_timeout_ms_);
    for (int attempt = 1;; ++attempt) {
      const std::optional<int64_t> before = watch.Read();
      BeginSnapshot();
      if (between_snapshots) between_snapshots();
      if (!before || !OpenReaders(readers)) break;  // this connection reads everything
      const std::optional<int64_t> after = watch.Read();
      if (after == before) break;
      readers_.clear();
      // After the last attempt, this connection keeps its transaction and reads everything
      // alone, in its one snapshot, as a source without readers does.
      if (attempt == kReaderAttempts) break;
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
  } catch (...) {
    readers_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

CZelSQLiteSource::CZelSQLiteSource(const std::string& path, int busy_timeout_ms, ReaderTag)
    : path_(path), busy_timeout_ms_(busy_timeout_ms) {
  Connect(kReaderCacheKib);
  try {
    BeginSnapshot();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

void CZelSQLiteSource::Connect(int cache_kib) {
  // Before SQLite opens the path, which would wait for a writer of a pipe for ever.
  if (std::optional<std::string> problem = SourceFileProblem(path_)) {
    throw CZelHostError("The SQLite database " + Quoted(path_) + " " + *problem + ".");
  }
  // Each connection is used by one thread at a time, so SQLite's own mutex on every call is
  // left out.
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string why = db_ ? ErrorText() : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw CZelHostError("The SQLite database " + Quoted(path_) + " cannot be opened: " + why + ".");
  }
  try {
    // Sorts and groupings over all values of a table (the checks of keys) keep their
    // temporary B-trees in files, so that memory stays bounded however large the table.
    Execute("PRAGMA temp_store = FILE", "The SQLite database " + Quoted(path_) + " cannot be read");
    if (cache_kib > 0) {
      Execute("PRAGMA cache_size = -" + std::to_string(cache_kib),
              "The SQLite database " + Quoted(path_) + " cannot be read");
    }
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  // Another connection may hold a lock that keeps readers out (a writer committing, or BEGIN
  // EXCLUSIVE): SQLite retries until the timeout is over.
  sqlite3_busy_timeout(db_, busy_timeout_ms_);
}

void CZelSQLiteSource::BeginSnapshot() {
  // A deferred transaction takes its snapshot at the first read, which the check of the
  // schema makes at once.
  Execute("BEGIN", "The SQLite database " + Quoted(path_) + " cannot be read");
  StatementGuard check(Prepare("SELECT count(*) FROM sqlite_schema",
                               "The file " + Quoted(path_) + " is not a readable SQLite database"));
  if (sqlite3_step(check.get()) != SQLITE_ROW) {
    throw Failed("The file " + Quoted(path_) + " is not a readable SQLite database");
  }
}

bool CZelSQLiteSource::OpenReaders(int count) {
  // Each reader reads the whole schema when its transaction begins, which for a database of
  // thousands of tables is the larger part of its opening: they open at once, each on a
  // thread of its own.
  std::vector<std::unique_ptr<CZelSQLiteSource>> opened(static_cast<size_t>(std::max(count, 0)));
  std::vector<std::exception_ptr> errors(opened.size());
  std::vector<std::thread> threads;
  std::atomic<bool> failed{false};
  for (size_t i = 0; i < opened.size(); ++i) {
    try {
      threads.emplace_back([this, &opened, &errors, &failed, i] {
        try {
          opened[i].reset(new CZelSQLiteSource(path_, busy_timeout_ms_, ReaderTag{}));
        } catch (const CZelHostError&) {
          failed = true;
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      failed = true;  // no thread left: the readers opened so far are given up too
      break;
    }
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  if (failed) return false;
  readers_ = std::move(opened);
  return true;
}

CZelSQLiteSource::~CZelSQLiteSource() {
  readers_.clear();
  if (db_) {
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
}

std::string CZelSQLiteSource::ErrorText() const { return sqlite3_errmsg(db_); }

CZelSQLiteError CZelSQLiteSource::Failed(const std::string& what) const {
  const int code = sqlite3_errcode(db_) & 0xff;  // the primary code of an extended one
  if (LastErrorIsLock()) {
    std::string waited = busy_timeout_ms_ == 0
                             ? "; --busy-timeout 0 allows no wait (--busy-timeout MS waits "
                               "longer)."
                             : ": it stayed locked for the " + std::to_string(busy_timeout_ms_) +
                                   " ms that the host waited (--busy-timeout MS waits longer).";
    return CZelSQLiteError(
        "The SQLite database " + Quoted(path_) + " is locked by another connection" + waited, code,
        ErrorText());
  }
  return CZelSQLiteError(what + ": " + ErrorText() + ".", code, ErrorText());
}

sqlite3_stmt* CZelSQLiteSource::Prepare(const std::string& sql, const std::string& what) {
  return PrepareOn(*this, sql, what);
}

void CZelSQLiteSource::Execute(const std::string& sql, const std::string& what) {
  StatementGuard statement(Prepare(sql, what));
  int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw Failed(what);
}

std::vector<ZelSourceTableEntry> CZelSQLiteSource::ListTables() {
  const std::string what = "The tables of " + Quoted(path_) + " cannot be listed";
  // From the schema alone: a virtual table's row has no B-tree (rootpage 0). Nothing here
  // asks pragma_table_list without need, which works out the columns of every view at each
  // call, a cost that grows faster than the number of views that read each other.
  StatementGuard list(
      Prepare("SELECT name, sql, coalesce(rootpage, 0) = 0 FROM sqlite_schema WHERE type = 'table' "
              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
              what));
  std::vector<ZelSourceTableEntry> entries;
  bool any_virtual = false;
  int rc;
  while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
    ZelSourceTableEntry entry;
    entry.name = ColumnText(list.get(), 0);
    entry.sql = ColumnText(list.get(), 1);
    if (sqlite3_column_int(list.get(), 2) != 0) {
      entry.kind = ZelSourceTableEntry::Kind::kVirtual;
      any_virtual = true;
    }
    entries.push_back(std::move(entry));
  }
  if (rc != SQLITE_DONE) throw Failed(what);
  if (!any_virtual) return entries;

  // Only a virtual table's module knows its shadow tables: pragma_table_list asks it. It takes
  // its kinds from the schema too: it neither connects a virtual table to its module nor reads
  // a table.
  StatementGuard kinds(
      Prepare("SELECT s.name, s.sql, l.type FROM sqlite_schema AS s "
              "JOIN pragma_table_list AS l ON l.schema = 'main' AND l.name = s.name "
              "WHERE s.type = 'table' AND l.type IN ('table', 'virtual', 'shadow') "
              "AND s.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY s.rowid",
              what));
  entries.clear();
  while ((rc = sqlite3_step(kinds.get())) == SQLITE_ROW) {
    ZelSourceTableEntry entry;
    entry.name = ColumnText(kinds.get(), 0);
    entry.sql = ColumnText(kinds.get(), 1);
    std::string type = ColumnText(kinds.get(), 2);
    entry.kind = type == "virtual"  ? ZelSourceTableEntry::Kind::kVirtual
                 : type == "shadow" ? ZelSourceTableEntry::Kind::kShadow
                                    : ZelSourceTableEntry::Kind::kOrdinary;
    entries.push_back(std::move(entry));
  }
  if (rc != SQLITE_DONE) throw Failed(what);
  return entries;
}

const std::unordered_map<std::string, CZelSQLiteSource::IndexSchemaRow>&
CZelSQLiteSource::IndexSchemaRows() {
  if (index_rows_) return *index_rows_;
  const std::string what = "The indexes of " + Quoted(path_) + " cannot be listed";
  StatementGuard rows(
      Prepare("SELECT name, rowid, sql FROM sqlite_schema WHERE type = 'index'", what));
  std::unordered_map<std::string, IndexSchemaRow> found;
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    // Names are unique among a schema's indexes.
    found.emplace(ColumnText(rows.get(), 0),
                  IndexSchemaRow{sqlite3_column_int64(rows.get(), 1), ColumnText(rows.get(), 2)});
  }
  if (rc != SQLITE_DONE) throw Failed(what);
  index_rows_ = std::move(found);
  return *index_rows_;
}

std::vector<ZelSourceTable> CZelSQLiteSource::ReadTables() {
  std::vector<ZelSourceTable> tables;
  for (const auto& entry : ListTables()) {
    if (entry.kind != ZelSourceTableEntry::Kind::kShadow) tables.push_back(ReadTable(entry));
  }
  return tables;
}

bool CZelSQLiteError::OfOneObject() const { return code_ == SQLITE_ERROR; }

bool CZelSQLiteSource::LastErrorIsLock() const { return IsLockError(db_); }

ZelSourceTable CZelSQLiteSource::ReadTable(const ZelSourceTableEntry& entry) {
  const std::string what = "The table " + Quoted(entry.name) + " cannot be read";
  ZelSourceTable table;
  table.name = entry.name;
  table.sql = entry.sql;
  if (entry.kind == ZelSourceTableEntry::Kind::kVirtual) {
    if (std::optional<std::string> problem = VirtualTableProblem(*this, table.name, what)) {
      table.unreadable = *problem;
      table.is_virtual = true;
      return table;
    }
  }
  table.is_virtual = entry.kind == ZelSourceTableEntry::Kind::kVirtual;
  ReadColumns(*this, table, what);
  const auto& schema_rows = IndexSchemaRows();
  ReadIndexList(*this, schema_rows, table, what);
  // The primary key of a table WITHOUT ROWID is the table's own B-tree, which has no row of
  // its own in the schema; that of a table with a rowid is an index of its own, which has one.
  table.without_rowid =
      !table.is_virtual &&
      std::any_of(table.indexes.begin(), table.indexes.end(), [&](const ZelSourceIndex& index) {
        return index.origin == ZelSourceIndex::Origin::kPrimaryKey &&
               schema_rows.count(index.name) == 0;
      });
  for (auto& index : table.indexes) ReadIndexColumns(*this, table, index);
  table.rowid_alias = RowidAlias(table);
  ReadForeignKeys(*this, table, what);
  if (!table.is_virtual) ReadColumnMetadata(table);
  return table;
}

void CZelSQLiteSource::ReadColumnMetadata(ZelSourceTable& table) {
  bool autoincrement = false;
  for (auto& column : table.columns) {
    if (column.generated) continue;
    const char* type = nullptr;
    const char* collation = nullptr;
    int not_null = 0, primary_key = 0, autoinc = 0;
    // From the schema SQLite has read already; a column it cannot name here keeps BINARY.
    if (sqlite3_table_column_metadata(db_, "main", table.name.c_str(), column.name.c_str(), &type,
                                      &collation, &not_null, &primary_key, &autoinc) != SQLITE_OK) {
      continue;
    }
    if (collation) column.collation = collation;
    autoincrement = autoincrement || autoinc != 0;
  }
  if (!autoincrement) return;
  // sqlite_sequence holds a row for the table once it has given out a number.
  const std::string what = "The sequence of the table " + Quoted(table.name) + " cannot be read";
  StatementGuard sequence(Prepare("SELECT seq FROM sqlite_sequence WHERE name = ?1", what));
  sqlite3_bind_text(sequence.get(), 1, table.name.c_str(), static_cast<int>(table.name.size()),
                    SQLITE_TRANSIENT);
  int rc = sqlite3_step(sequence.get());
  if (rc == SQLITE_ROW && sqlite3_column_type(sequence.get(), 0) == SQLITE_INTEGER) {
    table.sequence = sqlite3_column_int64(sequence.get(), 0);
  } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    throw Failed(what);
  }
}

std::vector<ZelSourceView> CZelSQLiteSource::ReadViews() {
  const std::string what = "The views of " + Quoted(path_) + " cannot be listed";
  StatementGuard list(
      Prepare("SELECT name, sql FROM sqlite_schema WHERE type = 'view' ORDER BY rowid", what));
  std::vector<ZelSourceView> views;
  int rc;
  while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
    views.push_back({ColumnText(list.get(), 0), ColumnText(list.get(), 1)});
  }
  if (rc != SQLITE_DONE) throw Failed(what);
  return views;
}

namespace {

// SELECT of every column of `table`, FROM it.
std::string SelectColumns(const ZelSourceTable& table) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (i) sql += ", ";
    sql += QuoteSQLiteName(table.columns[i].name);
  }
  sql += " FROM ";
  sql += QuoteSQLiteName(table.name);
  return sql;
}

}  // namespace

std::unique_ptr<CZelSQLiteCursor> CZelSQLiteSource::OpenRows(const ZelSourceTable& table) {
  std::string sql = SelectColumns(table);
  if (table.without_rowid) {
    std::vector<std::pair<int, std::string>> key;
    for (const auto& column : table.columns) {
      if (column.primary_key_position > 0)
        key.emplace_back(column.primary_key_position, column.name);
    }
    std::sort(key.begin(), key.end());
    for (size_t i = 0; i < key.size(); ++i) {
      sql += (i ? ", " : " ORDER BY ") + QuoteSQLiteName(key[i].second);
    }
  } else if (const std::optional<std::string> rowid = RowidName(table)) {
    // The rowid is reachable under any of its three names that no column has taken.
    sql += " ORDER BY " + *rowid;
  }
  sqlite3_stmt* statement =
      Prepare(sql, "The rows of the table " + Quoted(table.name) + " cannot be read");
  return std::unique_ptr<CZelSQLiteCursor>(
      new CZelSQLiteCursor(this, statement, table.name, static_cast<int>(table.columns.size())));
}

std::unique_ptr<CZelSQLiteCursor> CZelSQLiteSource::OpenRows(const ZelSourceTable& table,
                                                             const ZelRowidRange& range) {
  const std::optional<std::string> rowid = RowidName(table);
  if (!rowid) {
    throw CZelHostError("The table " + Quoted(table.name) + " cannot be read by rowid ranges.");
  }
  std::string sql = SelectColumns(table);
  sql += " WHERE " + *rowid + " BETWEEN ?1 AND ?2 ORDER BY " + *rowid;
  sqlite3_stmt* statement =
      Prepare(sql, "The rows of the table " + Quoted(table.name) + " cannot be read");
  sqlite3_bind_int64(statement, 1, range.first);
  sqlite3_bind_int64(statement, 2, range.last);
  return std::unique_ptr<CZelSQLiteCursor>(
      new CZelSQLiteCursor(this, statement, table.name, static_cast<int>(table.columns.size())));
}

std::vector<ZelRowidRange> CZelSQLiteSource::SplitRowids(const ZelSourceTable& table, int parts) {
  const std::optional<std::string> rowid = RowidName(table);
  if (!rowid) return {};
  const std::string what = "The rows of the table " + Quoted(table.name) + " cannot be read";
  // Each bound in a query of its own: SQLite reads one end of the table for a lone min() or
  // max(), but the whole table for both together.
  const std::string from = " FROM " + QuoteSQLiteName(table.name) + ")";
  StatementGuard bounds(Prepare(
      "SELECT (SELECT min(" + *rowid + ")" + from + ", (SELECT max(" + *rowid + ")" + from, what));
  if (sqlite3_step(bounds.get()) != SQLITE_ROW) throw Failed(what);
  if (sqlite3_column_type(bounds.get(), 0) == SQLITE_NULL) return {};  // no rows
  const int64_t smallest = sqlite3_column_int64(bounds.get(), 0);
  const int64_t largest = sqlite3_column_int64(bounds.get(), 1);
  // In unsigned arithmetic, which holds the distance between any two rowids: `span` + 1
  // rowids go into `n` ranges, the first `extra` + 1 of them one longer than the others.
  const uint64_t span = static_cast<uint64_t>(largest) - static_cast<uint64_t>(smallest);
  uint64_t n = parts < 1 ? 1 : static_cast<uint64_t>(parts);
  if (span < n - 1) n = span + 1;
  const uint64_t base = span / n;
  const uint64_t extra = span % n;
  std::vector<ZelRowidRange> ranges;
  uint64_t first = static_cast<uint64_t>(smallest);
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t last = first + (i <= extra ? base : base - 1);
    ranges.push_back({static_cast<int64_t>(first), static_cast<int64_t>(last)});
    first = last + 1;
  }
  return ranges;
}

int64_t CZelSQLiteSource::CountOrphans(const ZelSourceTable& table,
                                       const ZelSourceForeignKey& key) {
  const std::string what = OrphanCountWhat(table, key);
  StatementGuard count(Prepare(OrphanCountSql(table, key), what));
  if (sqlite3_step(count.get()) != SQLITE_ROW) throw Failed(what);
  return sqlite3_column_int64(count.get(), 0);
}

void CZelSQLiteSource::CheckOrphanCount(const ZelSourceTable& table,
                                        const ZelSourceForeignKey& key) {
  StatementGuard count(Prepare(OrphanCountSql(table, key), OrphanCountWhat(table, key)));
}

CZelSQLiteCursor::CZelSQLiteCursor(CZelSQLiteSource* source, sqlite3_stmt* statement,
                                   std::string table, int column_count)
    : source_(source),
      statement_(statement),
      table_(std::move(table)),
      column_count_(column_count) {}

CZelSQLiteCursor::~CZelSQLiteCursor() { sqlite3_finalize(statement_); }

bool CZelSQLiteCursor::Next() {
  if (done_) return false;  // a further step would start the statement over
  int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) {
    ++row_number_;
    return true;
  }
  done_ = true;
  if (rc == SQLITE_DONE) return false;
  const std::string reason = source_->ErrorText();
  throw CZelSQLiteError("Row " + std::to_string(row_number_ + 1) + " of the table " +
                            Quoted(table_) + " cannot be read: " + reason + ".",
                        sqlite3_errcode(source_->db_) & 0xff, reason);
}

ZelSourceValue CZelSQLiteCursor::Value(int column) const {
  // One fetch of the column; the accessors then read that value alone.
  sqlite3_value* fetched = sqlite3_column_value(statement_, column);
  ZelSourceValue value;
  switch (sqlite3_value_type(fetched)) {
    case SQLITE_INTEGER:
      value.storage = ZelStorageClass::kInteger;
      value.integer = sqlite3_value_int64(fetched);
      break;
    case SQLITE_FLOAT:
      value.storage = ZelStorageClass::kReal;
      value.real = sqlite3_value_double(fetched);
      break;
    case SQLITE_TEXT: {
      value.storage = ZelStorageClass::kText;
      // The text first, then its size in bytes, as SQLite wants them asked for.
      const unsigned char* text = sqlite3_value_text(fetched);
      const size_t size = static_cast<size_t>(sqlite3_value_bytes(fetched));
      if (text) value.bytes = std::string_view(reinterpret_cast<const char*>(text), size);
      break;
    }
    case SQLITE_BLOB: {
      value.storage = ZelStorageClass::kBlob;
      const void* blob = sqlite3_value_blob(fetched);
      const size_t size = static_cast<size_t>(sqlite3_value_bytes(fetched));
      if (blob) value.bytes = std::string_view(static_cast<const char*>(blob), size);
      break;
    }
    default:
      break;
  }
  return value;
}
