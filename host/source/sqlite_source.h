// Read-only access to a SQLite database: the description of its tables (columns, indexes,
// foreign keys) and views, and a cursor that streams a table's rows one at a time. Names and
// texts are UTF-8 as SQLite keeps them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/base/host_error.h"

struct sqlite3;
struct sqlite3_stmt;

// The storage class of one SQLite value.
enum class ZelStorageClass { kNull, kInteger, kReal, kText, kBlob };

// One value of a row as SQLite stores it. `bytes` holds a text (UTF-8 as stored, not
// checked) or a blob and stays valid until the cursor moves on; it is empty otherwise.
struct ZelSourceValue {
  ZelStorageClass storage = ZelStorageClass::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string_view bytes;
};

struct ZelSourceColumn {
  std::string name;
  std::string declared_type;  // as written, possibly empty
  bool not_null = false;
  std::optional<std::string> default_text;  // the default expression as written
  int primary_key_position = 0;             // 1-based position in the primary key, 0 if not
  bool generated = false;                   // a generated (computed) column
  std::string collation;                    // SQLite's collating sequence: "BINARY", "NOCASE", ...
};

struct ZelSourceIndex {
  enum class Origin { kCreateIndex, kUnique, kPrimaryKey };
  std::string name;
  bool unique = false;
  Origin origin = Origin::kCreateIndex;
  bool partial = false;                 // has a WHERE clause
  bool has_expressions = false;         // some key part is an expression, not a column
  std::vector<std::string> columns;     // key columns in order; expressions are left out
  std::vector<bool> descending;         // one flag per entry of `columns`
  std::vector<std::string> collations;  // the collating sequence of each entry of `columns`
  std::string sql;                      // CREATE INDEX text; empty for automatic indexes
};

struct ZelSourceForeignKey {
  std::string referenced_table;
  std::vector<std::string> columns;  // in this table
  // In the referenced table, pairwise. Empty for a key written without a column list, which
  // refers to the referenced table's primary key: the plan takes those columns from that table
  // when it is converted, so that a table not converted is never read.
  std::vector<std::string> referenced_columns;
  std::string on_update;  // SQLite's words, e.g. "NO ACTION", "CASCADE"
  std::string on_delete;
  bool to_primary_key = false;  // written without a column list
};

struct ZelSourceTable {
  std::string name;
  std::string sql;  // CREATE TABLE text as stored
  std::vector<ZelSourceColumn> columns;
  int rowid_alias = -1;  // index in `columns` of the INTEGER PRIMARY KEY column, or -1
  bool without_rowid = false;
  bool is_virtual = false;
  // Why SQLite cannot read this virtual table ("no such module: x", or what reading a row
  // of it says: "no such function: f" of its content view); empty when it can. Such a table
  // has no columns.
  std::string unreadable;
  // The last number given out (sqlite_sequence) when the table is declared AUTOINCREMENT.
  std::optional<int64_t> sequence;
  std::vector<ZelSourceIndex> indexes;            // in creation order
  std::vector<ZelSourceForeignKey> foreign_keys;  // in declaration order
};

// A table of the database by its name alone, as the schema lists it: enough to select it
// without reading it.
struct ZelSourceTableEntry {
  enum class Kind {
    kOrdinary,
    kVirtual,  // CREATE VIRTUAL TABLE: its rows are made by a module
    kShadow,   // a table that a virtual table's module keeps its own data in
  };
  std::string name;
  std::string sql;  // CREATE TABLE text as stored
  Kind kind = Kind::kOrdinary;
};

struct ZelSourceView {
  std::string name;
  std::string sql;  // CREATE VIEW text as stored
};

// The rows of a table whose rowids lie between `first` and `last`, both included.
struct ZelRowidRange {
  int64_t first = 0;
  int64_t last = 0;
};

class CZelSQLiteCursor;

// A failure of SQLite on the source, with SQLite's primary result code and its own text. A
// plain error (SQLITE_ERROR: a module, collating sequence or function the table needs is
// missing) concerns the object being read alone; the others (a lock, a damaged or unreadable
// file, no memory) concern the whole database.
class CZelSQLiteError : public CZelHostError {
 public:
  CZelSQLiteError(const std::string& sentence, int code, std::string reason)
      : CZelHostError(sentence), code_(code), reason_(std::move(reason)) {}

  // Whether the failure concerns the object being read alone.
  bool OfOneObject() const;
  // SQLite's text: "no such collation sequence: LOCALIZED".
  const std::string& Reason() const { return reason_; }

 private:
  int code_;
  std::string reason_;
};

// The wait for a locked source when none is given: 5 seconds.
inline constexpr int kDefaultSourceBusyTimeoutMs = 5000;

// An open database. All reads happen inside one read transaction begun at opening, so that
// every description and cursor sees the same state of the database, also while another
// process writes to it.
//
// Threads: a source and each of its readers is one connection to SQLite, opened without
// SQLite's own locking (SQLITE_OPEN_NOMUTEX): each may be used by one thread at a time (the
// source, its cursors and the statements run on Handle() alike), and different connections
// by different threads at once.
class CZelSQLiteSource {
 public:
  // Opens the file read-only and checks that it is a SQLite database. While another
  // connection locks the database, SQLite waits up to `busy_timeout_ms` milliseconds for it
  // (sqlite3_busy_timeout; 0 fails at once). Throws CZelHostError naming the file when it is
  // missing, unreadable or not a database, or when it stayed locked for the whole wait (the
  // sentence says so, with the time waited and the option --busy-timeout).
  //
  // With `readers` > 0 it also opens that many further connections (Reader) for other threads,
  // each in a read transaction of its own on the very state of the database that this one
  // reads: another connection's commit that falls between the start of this source's
  // transaction and the start of the last reader's is detected, and the source begins again,
  // three attempts in all. When commits keep coming, or a reader cannot be opened (a writer
  // waiting for its lock keeps new readers out, no file handle is left), the source has no
  // readers (ReaderCount() is 0) and everything is read by this one connection in its one
  // snapshot, as without readers; the wait for a locked database may then have been spent
  // twice, once by this source and once by the reader that gave up. `between_snapshots`, when
  // given, is called each time this source's transaction has begun and before the readers begin
  // theirs, so that a test can commit in between.
  explicit CZelSQLiteSource(const std::string& path,
                            int busy_timeout_ms = kDefaultSourceBusyTimeoutMs, int readers = 0,
                            const std::function<void()>& between_snapshots = {});
  CZelSQLiteSource(const CZelSQLiteSource&) = delete;
  CZelSQLiteSource& operator=(const CZelSQLiteSource&) = delete;
  ~CZelSQLiteSource();

  // The further connections opened with the source (0 when none could be), each seeing what
  // this source sees; a reader has no readers of its own. Each has a small page cache
  // (256 KiB). They live as long as the source.
  int ReaderCount() const { return static_cast<int>(readers_.size()); }
  // REQUIRES: 0 <= i < ReaderCount().
  CZelSQLiteSource& Reader(int i) { return *readers_[static_cast<size_t>(i)]; }

  // The tables (not SQLite's internal sqlite_ tables) in creation order, by name and kind,
  // from the schema alone. Throws CZelHostError.
  std::vector<ZelSourceTableEntry> ListTables();
  // The description of one listed table. A virtual table that SQLite cannot read (its module
  // is missing, the module refuses it, or a row of it cannot be read) comes back with
  // `unreadable` saying why. Throws CZelSQLiteError naming the table.
  ZelSourceTable ReadTable(const ZelSourceTableEntry& entry);
  // The ordinary and virtual tables (not shadow tables) in creation order, each described as
  // ReadTable does.
  std::vector<ZelSourceTable> ReadTables();
  // The views in creation order.
  std::vector<ZelSourceView> ReadViews();
  // A cursor over every row of `table` (as ReadTables gave it): its columns in order, rows
  // in rowid (or primary-key) order. The cursor must not outlive this source.
  // Throws CZelSQLiteError naming the table.
  std::unique_ptr<CZelSQLiteCursor> OpenRows(const ZelSourceTable& table);
  // A cursor over the rows of `table` whose rowids lie in `range`: exactly those rows of
  // OpenRows(table), in the same order (rowid order). Its RowNumber() counts from 1 within the
  // range, and so does the row number in the sentence of a row that cannot be read: the caller
  // adds the rows of the ranges before. The cursor must not outlive this source.
  // REQUIRES: SplitRowids(table, ...) gives ranges for the table. Throws CZelSQLiteError naming
  // the table.
  std::unique_ptr<CZelSQLiteCursor> OpenRows(const ZelSourceTable& table,
                                             const ZelRowidRange& range);
  // At most `parts` (at least one) consecutive rowid ranges, in rowid order, that together hold
  // every row of `table`: equal shares of the rowids from the smallest to the largest, so that
  // reading them one after the other reads OpenRows(table). Some ranges may hold no row.
  // Empty for a table that cannot be read by ranges: WITHOUT ROWID, virtual, a table whose
  // columns take all three names of the rowid, or one without rows. Throws CZelSQLiteError
  // naming the table.
  std::vector<ZelRowidRange> SplitRowids(const ZelSourceTable& table, int parts);
  // The rows of `table` whose foreign key `key` (one of table.foreign_keys) refers to no row of
  // the referenced table: rows whose key columns are all non-NULL and match no referenced row.
  // REQUIRES: the referenced table and columns exist. Throws CZelSQLiteError naming the table.
  int64_t CountOrphans(const ZelSourceTable& table, const ZelSourceForeignKey& key);
  // Compiles the query of CountOrphans without running it: throws what CountOrphans throws
  // when SQLite cannot compare the key's columns at all (a collating sequence it lacks), for a
  // caller that knows the count otherwise.
  void CheckOrphanCount(const ZelSourceTable& table, const ZelSourceForeignKey& key);

  const std::string& Path() const { return path_; }
  // The open connection, for the checks of this stage that run SQL of their own
  // (key_duplicates.h). Its temporary B-trees (sorts, GROUP BY, DISTINCT) are kept in files,
  // not in memory (temp_store = FILE), so that a check over all values of a large table stays
  // within bounded memory.
  sqlite3* Handle() const { return db_; }
  // The error of a failed call: the sentence of a locked database when SQLite's last error is
  // SQLITE_BUSY or SQLITE_LOCKED, else `what`, a colon and SQLite's text.
  CZelSQLiteError Failed(const std::string& what) const;

 private:
  friend class CZelSQLiteCursor;
  struct ReaderTag {};
  // A reader: its own connection, in a read transaction begun at once.
  CZelSQLiteSource(const std::string& path, int busy_timeout_ms, ReaderTag);

  // Opens the connection and sets it up; `cache_kib` > 0 sets the page cache's size.
  void Connect(int cache_kib);
  // Begins the read transaction and takes its snapshot with a first read.
  void BeginSnapshot();
  // Opens `count` readers; false (with none open) when one cannot be opened.
  bool OpenReaders(int count);
  // A prepared statement that the caller finalizes. Throws CZelHostError with `what`.
  sqlite3_stmt* Prepare(const std::string& sql, const std::string& what);
  void Execute(const std::string& sql, const std::string& what);
  std::string ErrorText() const;
  // Whether SQLite's last error is a lock (SQLITE_BUSY or SQLITE_LOCKED).
  bool LastErrorIsLock() const;
  // Each column's collating sequence, and the table's AUTOINCREMENT sequence.
  void ReadColumnMetadata(ZelSourceTable& table);

  // An index's row of the schema: its place in creation order and its CREATE INDEX text.
  struct IndexSchemaRow {
    int64_t rowid = 0;
    std::string sql;
  };
  // The schema's rows of every index by name, read once in the source's snapshot: looked up
  // for each table, rather than the schema searched once per table.
  const std::unordered_map<std::string, IndexSchemaRow>& IndexSchemaRows();

  std::string path_;
  int busy_timeout_ms_;
  sqlite3* db_ = nullptr;
  std::vector<std::unique_ptr<CZelSQLiteSource>> readers_;
  std::optional<std::unordered_map<std::string, IndexSchemaRow>> index_rows_;
};

// Streams the rows of one table. Values are read straight from SQLite: nothing is kept
// beyond the current row. A cursor is part of its source's connection: it is used by the
// thread that uses that source.
class CZelSQLiteCursor {
 public:
  CZelSQLiteCursor(const CZelSQLiteCursor&) = delete;
  CZelSQLiteCursor& operator=(const CZelSQLiteCursor&) = delete;
  ~CZelSQLiteCursor();

  // Moves to the next row; false at the end and ever after. Throws CZelSQLiteError naming the
  // table.
  bool Next();
  int ColumnCount() const { return column_count_; }
  // Value `column` (0-based) of the current row. REQUIRES: Next returned true.
  ZelSourceValue Value(int column) const;
  // 1-based number of the current row in reading order (within its range, for a cursor over
  // a rowid range).
  int64_t RowNumber() const { return row_number_; }

 private:
  friend class CZelSQLiteSource;
  CZelSQLiteCursor(CZelSQLiteSource* source, sqlite3_stmt* statement, std::string table,
                   int column_count);

  CZelSQLiteSource* source_;  // not owned
  sqlite3_stmt* statement_;
  std::string table_;
  int column_count_;
  int64_t row_number_ = 0;
  bool done_ = false;
};

// The column of `table` that SQLite means by `name`: the exact name, else the first that
// differs only in ASCII letter case (as SQLite compares column names). -1 if none.
int SourceColumnIndex(const ZelSourceTable& table, std::string_view name);

// The indexes in `table.columns` of the primary key's columns, in key order (by their
// primary_key_position); empty when the table has no declared primary key.
std::vector<int> PrimaryKeyColumns(const ZelSourceTable& table);

// A SQLite identifier in double quotes, inner quotes doubled.
std::string QuoteSQLiteName(std::string_view name);
