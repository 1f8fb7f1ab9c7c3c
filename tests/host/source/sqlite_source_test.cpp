#include "host/source/sqlite_source.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "host/base/host_error.h"
#include "host_test_util.h"

namespace {

using zeltest::MakeDatabase;
using zeltest::TempDir;

// The result points into `tables`, so it is valid only while that vector lives unchanged. It is
// null when no table has the name, compared exactly with its case.
const ZelSourceTable* Find(const std::vector<ZelSourceTable>& tables, const std::string& name) {
  for (const auto& table : tables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

TEST(SQLiteSourceTest, DescribesColumnsAndSkipsInternalTables) {
  TempDir dir;
  std::string path = dir.Path("shop.db");
  // The AUTOINCREMENT column makes SQLite create sqlite_sequence, and ANALYZE with a row present
  // creates sqlite_stat1, so there are internal tables to leave out. The doubled quotes put a
  // single quote character in the second table's name.
  MakeDatabase(path,
               "CREATE TABLE item(id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(40) NOT NULL "
               "DEFAULT 'none', price DECIMAL(10,2) DEFAULT 0, added TEXT DEFAULT "
               "CURRENT_TIMESTAMP, note, twice INT GENERATED ALWAYS AS (price * 2));"
               "INSERT INTO item(name) VALUES ('x');"
               "CREATE TABLE \"odd \"\"name\"(a);"
               "ANALYZE;");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  ASSERT_EQ(tables.size(), 2u);  // sqlite_sequence and sqlite_stat1 are left out
  EXPECT_EQ(tables[0].name, "item");
  EXPECT_EQ(tables[1].name, "odd \"name");
  const auto& item = tables[0];
  ASSERT_EQ(item.columns.size(), 6u);
  // This is an index into columns, counted from 0, with -1 for no alias, while
  // primary_key_position counts from 1. Column id therefore has 0 here and 1 below.
  EXPECT_EQ(item.rowid_alias, 0);
  EXPECT_EQ(item.columns[0].primary_key_position, 1);
  EXPECT_EQ(item.columns[1].name, "name");
  EXPECT_EQ(item.columns[1].declared_type, "VARCHAR(40)");
  EXPECT_TRUE(item.columns[1].not_null);
  // Defaults are kept as SQL text and not evaluated: the string keeps its quotes and
  // CURRENT_TIMESTAMP stays a keyword. A column without a default has no value at all, which
  // differs from an empty text.
  EXPECT_EQ(item.columns[1].default_text, "'none'");
  EXPECT_EQ(item.columns[2].default_text, "0");
  EXPECT_EQ(item.columns[3].default_text, "CURRENT_TIMESTAMP");
  EXPECT_EQ(item.columns[4].declared_type, "");
  EXPECT_FALSE(item.columns[4].default_text.has_value());
  EXPECT_FALSE(item.columns[4].generated);
  EXPECT_TRUE(item.columns[5].generated);
  EXPECT_NE(item.sql.find("AUTOINCREMENT"), std::string::npos);
}

// Only a lone primary-key column declared exactly INTEGER in a rowid table aliases the rowid.
TEST(SQLiteSourceTest, DetectsTheRowidAlias) {
  TempDir dir;
  std::string path = dir.Path("keys.db");
  MakeDatabase(path,
               "CREATE TABLE alias(k integer PRIMARY KEY, v);"
               "CREATE TABLE alias_late(v, k INTEGER, PRIMARY KEY(k));"
               "CREATE TABLE int_key(k INT PRIMARY KEY, v);"
               "CREATE TABLE desc_key(k INTEGER PRIMARY KEY DESC, v);"
               "CREATE TABLE composite(a INTEGER, b INTEGER, PRIMARY KEY(a, b));"
               "CREATE TABLE no_rowid(k INTEGER PRIMARY KEY, v) WITHOUT ROWID;"
               "CREATE TABLE no_key(k INTEGER, v);");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  struct Case {
    const char* table;
    int alias;
  };
  for (Case c : {Case{"alias", 0}, Case{"alias_late", 1}, Case{"int_key", -1}, Case{"desc_key", -1},
                 Case{"composite", -1}, Case{"no_rowid", -1}, Case{"no_key", -1}}) {
    const auto* table = Find(tables, c.table);
    ASSERT_NE(table, nullptr) << c.table;
    EXPECT_EQ(table->rowid_alias, c.alias) << c.table;
  }
  EXPECT_TRUE(Find(tables, "no_rowid")->without_rowid);
  EXPECT_EQ(Find(tables, "composite")->columns[1].primary_key_position, 2);
}

TEST(SQLiteSourceTest, DescribesIndexes) {
  TempDir dir;
  std::string path = dir.Path("idx.db");
  // Five indexes result: SQLite makes two by itself for the PRIMARY KEY and UNIQUE constraints,
  // and three come from CREATE INDEX. The expected order is that of creation, with the automatic
  // ones first because they arise with the table.
  MakeDatabase(path,
               "CREATE TABLE t(a TEXT PRIMARY KEY, b UNIQUE, c, d);"
               "CREATE INDEX t_cd ON t(c, d DESC);"
               "CREATE UNIQUE INDEX t_part ON t(d) WHERE d > 0;"
               "CREATE INDEX t_expr ON t(lower(c), d);");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  ASSERT_EQ(tables.size(), 1u);
  const auto& indexes = tables[0].indexes;
  ASSERT_EQ(indexes.size(), 5u);
  using Origin = ZelSourceIndex::Origin;
  EXPECT_EQ(indexes[0].origin, Origin::kPrimaryKey);
  EXPECT_EQ(indexes[0].columns, std::vector<std::string>{"a"});
  // The schema stores no SQL for an index that a constraint made, so this text is empty; origin
  // tells where the index came from.
  EXPECT_TRUE(indexes[0].sql.empty());
  EXPECT_EQ(indexes[1].origin, Origin::kUnique);
  EXPECT_TRUE(indexes[1].unique);
  EXPECT_EQ(indexes[1].columns, std::vector<std::string>{"b"});
  EXPECT_EQ(indexes[2].name, "t_cd");
  EXPECT_EQ(indexes[2].origin, Origin::kCreateIndex);
  EXPECT_FALSE(indexes[2].unique);
  EXPECT_EQ(indexes[2].columns, (std::vector<std::string>{"c", "d"}));
  // Runs parallel to columns: c is ascending and d descending.
  EXPECT_EQ(indexes[2].descending, (std::vector<bool>{false, true}));
  EXPECT_EQ(indexes[2].sql, "CREATE INDEX t_cd ON t(c, d DESC)");
  EXPECT_EQ(indexes[3].name, "t_part");
  EXPECT_TRUE(indexes[3].unique);
  EXPECT_TRUE(indexes[3].partial);
  EXPECT_FALSE(indexes[3].has_expressions);
  EXPECT_EQ(indexes[4].name, "t_expr");
  EXPECT_TRUE(indexes[4].has_expressions);
  // The expression lower(c) has no column name and is left out, so columns holds one name for an
  // index of two terms. Check has_expressions before taking columns for the whole key.
  EXPECT_EQ(indexes[4].columns, std::vector<std::string>{"d"});
}

TEST(SQLiteSourceTest, DescribesForeignKeysInDeclarationOrder) {
  TempDir dir;
  std::string path = dir.Path("fk.db");
  // The three keys differ in columns and actions, so a list in another order, or a two-column key
  // split into two entries, fails the checks below. The UNIQUE(b, c) on p gives the second key a
  // valid target.
  MakeDatabase(path,
               "CREATE TABLE p(a INTEGER PRIMARY KEY, b, c, UNIQUE(b, c));"
               "CREATE TABLE q(x, y, z, w,"
               " FOREIGN KEY(x) REFERENCES p(a) ON DELETE CASCADE,"
               " FOREIGN KEY(y, z) REFERENCES p(b, c) ON UPDATE SET NULL ON DELETE SET DEFAULT,"
               " FOREIGN KEY(w) REFERENCES p);");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  const auto* q = Find(tables, "q");
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->foreign_keys.size(), 3u);
  const auto& first = q->foreign_keys[0];
  EXPECT_EQ(first.referenced_table, "p");
  EXPECT_EQ(first.columns, std::vector<std::string>{"x"});
  EXPECT_EQ(first.referenced_columns, std::vector<std::string>{"a"});
  EXPECT_EQ(first.on_delete, "CASCADE");
  // An action that is not declared is reported as NO ACTION, SQLite's default, and not as an empty
  // text.
  EXPECT_EQ(first.on_update, "NO ACTION");
  const auto& second = q->foreign_keys[1];
  EXPECT_EQ(second.columns, (std::vector<std::string>{"y", "z"}));
  EXPECT_EQ(second.referenced_columns, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(second.on_update, "SET NULL");
  EXPECT_EQ(second.on_delete, "SET DEFAULT");
  // A reference without columns means the parent's primary key, which the plan takes from the
  // parent (when it is converted at all).
  EXPECT_TRUE(q->foreign_keys[2].referenced_columns.empty());
  EXPECT_TRUE(q->foreign_keys[2].to_primary_key);
}

TEST(SQLiteSourceTest, ListsViews) {
  TempDir dir;
  std::string path = dir.Path("v.db");
  // v2 is created before v1, so that creation order and alphabetical order differ and the test can
  // tell them apart.
  MakeDatabase(path,
               "CREATE TABLE t(a); CREATE VIEW v2 AS SELECT a FROM t; "
               "CREATE VIEW v1 AS SELECT a * 2 AS b FROM t;");
  CZelSQLiteSource source(path);
  auto views = source.ReadViews();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].name, "v2");
  EXPECT_EQ(views[0].sql, "CREATE VIEW v2 AS SELECT a FROM t");
  EXPECT_EQ(views[1].name, "v1");
}

TEST(SQLiteSourceTest, StreamsValuesWithTheirStorageClasses) {
  TempDir dir;
  std::string path = dir.Path("rows.db");
  // Column v has no declared type, so SQLite converts nothing and each value keeps its storage
  // class. The rows go in out of order; read by rowid, the value with rowid n lands at index n -
  // 1, which puts 'text' (rowid 5) at values[4].
  MakeDatabase(path,
               "CREATE TABLE t(v);"
               "INSERT INTO t(rowid, v) VALUES (5, 'text'), (2, 42), (3, 1.5), (4, x'00ff'),"
               " (1, NULL), (6, x''), (7, CAST('a' || char(0) || 'b' AS TEXT));");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  auto cursor = source.OpenRows(tables[0]);
  ASSERT_EQ(cursor->ColumnCount(), 1);
  std::vector<ZelSourceValue> values;
  std::vector<std::string> bytes;
  while (cursor->Next()) {
    values.push_back(cursor->Value(0));
    // The bytes are copied before the next step, because memory that SQLite returns for a column
    // lasts only until then. The checks after the loop therefore read `bytes` and not the bytes of
    // the values kept.
    bytes.emplace_back(values.back().bytes);
    EXPECT_EQ(cursor->RowNumber(), static_cast<int64_t>(values.size()));
  }
  ASSERT_EQ(values.size(), 7u);  // in rowid order
  EXPECT_EQ(values[0].storage, ZelStorageClass::kNull);
  EXPECT_EQ(values[1].storage, ZelStorageClass::kInteger);
  EXPECT_EQ(values[1].integer, 42);
  EXPECT_EQ(values[2].storage, ZelStorageClass::kReal);
  EXPECT_EQ(values[2].real, 1.5);
  EXPECT_EQ(values[3].storage, ZelStorageClass::kBlob);
  // The length is given because the text begins with a zero byte: built from the pointer alone,
  // the string would be empty.
  EXPECT_EQ(bytes[3], std::string("\0\xff", 2));
  EXPECT_EQ(values[4].storage, ZelStorageClass::kText);
  EXPECT_EQ(bytes[4], "text");
  // SQLite returns a null pointer for a blob of no bytes, so only the storage class tells x'' from
  // NULL.
  EXPECT_EQ(values[5].storage, ZelStorageClass::kBlob);
  EXPECT_EQ(bytes[5], "");
  EXPECT_EQ(values[6].storage, ZelStorageClass::kText);
  EXPECT_EQ(bytes[6], std::string("a\0b", 3));  // the zero character is kept
  // Asking again after the end must stay false. Stepping a finished SQLite statement once more
  // would run the query from its start.
  EXPECT_FALSE(cursor->Next());
}

TEST(SQLiteSourceTest, ReadsAWithoutRowidTableInKeyOrderAndAColumnNamedRowid) {
  TempDir dir;
  std::string path = dir.Path("order.db");
  // Both tables get their rows in an order that exposes a wrong sort. w must give 'a' first
  // although 'b' went in first. In r the column named rowid hides the built-in name, so ordering
  // by "rowid" would sort the texts and give 'y' before 'z'.
  MakeDatabase(path,
               "CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID;"
               "INSERT INTO w VALUES ('b', 1), ('a', 2);"
               "CREATE TABLE r(rowid TEXT, v);"
               "INSERT INTO r VALUES ('z', 1), ('y', 2);");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  auto w = source.OpenRows(*Find(tables, "w"));
  ASSERT_TRUE(w->Next());
  EXPECT_EQ(w->Value(0).bytes, "a");
  auto r = source.OpenRows(*Find(tables, "r"));
  ASSERT_TRUE(r->Next());
  EXPECT_EQ(r->Value(0).bytes, "z");  // ordered by _rowid_, not by the column
  ASSERT_TRUE(r->Next());
  EXPECT_EQ(r->Value(1).integer, 2);
  EXPECT_FALSE(r->Next());
}

// All reads share one snapshot: a row committed by another connection after opening is not seen.
TEST(SQLiteSourceTest, ReadsOneSnapshot) {
  TempDir dir;
  std::string path = dir.Path("wal.db");
  // WAL mode lets another connection commit while the source holds its snapshot; with a rollback
  // journal the INSERT below would be kept out.
  MakeDatabase(path, "PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t VALUES (1);");
  CZelSQLiteSource source(path);
  // This commit comes before the first ReadTables, so the constructor itself must have fixed the
  // snapshot. A plain BEGIN in SQLite would fix it only at the first read.
  MakeDatabase(path, "INSERT INTO t VALUES (2);");
  auto tables = source.ReadTables();
  auto cursor = source.OpenRows(tables[0]);
  int rows = 0;
  while (cursor->Next()) ++rows;
  EXPECT_EQ(rows, 1);
}

// The values of column 0 of every row of `cursor`, as text, checking the row numbers on the way.
std::vector<std::string> ReadColumn(CZelSQLiteCursor& cursor) {
  std::vector<std::string> values;
  while (cursor.Next()) {
    // Only integers are converted; any other class gives its bytes, so the helper suits columns of
    // integers and texts. It leaves the cursor at its end, and a second reading needs a new
    // cursor.
    const ZelSourceValue value = cursor.Value(0);
    values.push_back(value.storage == ZelStorageClass::kInteger ? std::to_string(value.integer)
                                                                : std::string(value.bytes));
    EXPECT_EQ(cursor.RowNumber(), static_cast<int64_t>(values.size()));
  }
  return values;
}

// Counts the first table only, which is enough for databases that hold just t. It reads the schema
// through the same source, so it works alike for a source and for one of its readers.
int64_t CountRows(CZelSQLiteSource& source) {
  auto tables = source.ReadTables();
  auto cursor = source.OpenRows(tables[0]);
  int64_t rows = 0;
  while (cursor->Next()) ++rows;
  return rows;
}

// ASSERT_EQ returns from the function it stands in, which must therefore return void; a failure
// here ends Exec but not the calling test. The message is copied before sqlite3_free releases it,
// and it stays null when the statement succeeds.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string why = error ? error : "";
  sqlite3_free(error);
  ASSERT_EQ(rc, SQLITE_OK) << why;
}

class SQLiteReadersTest : public testing::TestWithParam<const char*> {};

// The readers read the state of the database that the source reads. A commit of another
// connection after opening: in WAL mode it succeeds and none of them sees it; with a rollback
// journal the source's read transaction keeps it out until the source is closed.
TEST_P(SQLiteReadersTest, ReadTheStateOfTheSource) {
  const std::string mode = GetParam();
  TempDir dir;
  std::string path = dir.Path("readers.db");
  MakeDatabase(path, "PRAGMA journal_mode=" + mode +
                         "; CREATE TABLE t(v); INSERT INTO t VALUES (1), (2), (3);");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  {
    CZelSQLiteSource source(path, 50, 3);
    ASSERT_EQ(source.ReaderCount(), 3);
    // The writer has no busy timeout, so it gets SQLITE_BUSY at once instead of waiting for the
    // source. The INSERT is a transaction of its own, so on failure SQLite rolls it back and row 4
    // is not added.
    const int rc = sqlite3_exec(writer, "INSERT INTO t VALUES (4)", nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, mode == "WAL" ? SQLITE_OK : SQLITE_BUSY);
    EXPECT_EQ(CountRows(source), 3);
    for (int i = 0; i < source.ReaderCount(); ++i) {
      // A reader is a source without readers of its own, and its tables are read through the same
      // calls.
      EXPECT_EQ(source.Reader(i).ReaderCount(), 0);
      EXPECT_EQ(CountRows(source.Reader(i)), 3) << "reader " << i;
    }
  }
  // With the rollback journal the row could not be added before, so it is added now that the block
  // has closed the source. Both modes then hold 4 rows for the checks below.
  if (mode != "WAL") Exec(writer, "INSERT INTO t VALUES (4)");
  sqlite3_close(writer);
  CZelSQLiteSource later(path, 50, 1);
  EXPECT_EQ(CountRows(later), 4);
  EXPECT_EQ(CountRows(later.Reader(0)), 4);
}

INSTANTIATE_TEST_SUITE_P(JournalModes, SQLiteReadersTest, testing::Values("WAL", "DELETE"));

// A commit between the start of the source's snapshot and its readers' is seen by the data
// version: the source begins again, and then all of them read the newer state.
TEST(SQLiteSourceTest, BeginsAgainWhenACommitFallsBetweenTheSnapshots) {
  TempDir dir;
  std::string path = dir.Path("again.db");
  MakeDatabase(path, "PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t VALUES (1);");
  int calls = 0;
  // The callback runs once in each attempt, after the source's snapshot has begun and before the
  // readers'. Its first call commits a row, which spoils the first attempt; its second does
  // nothing, so the second attempt holds. That gives 2 calls, and 2 rows for the source and both
  // readers.
  CZelSQLiteSource source(path, 50, 2, [&] {
    if (++calls == 1) MakeDatabase(path, "INSERT INTO t VALUES (2);");
  });
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(source.ReaderCount(), 2);
  EXPECT_EQ(CountRows(source), 2);
  EXPECT_EQ(CountRows(source.Reader(0)), 2);
  EXPECT_EQ(CountRows(source.Reader(1)), 2);
}

// Commits that keep coming: after three attempts the source reads alone, in the snapshot of
// its last attempt.
TEST(SQLiteSourceTest, ReadsAloneWhenCommitsKeepComing) {
  TempDir dir;
  std::string path = dir.Path("busy.db");
  MakeDatabase(path, "PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t VALUES (1);");
  int calls = 0;
  // Each attempt is spoiled by one more commit. The snapshots of the three attempts see 1, 2 and 3
  // rows; the third commit falls after the last snapshot, so the source counts 3 although the file
  // then holds 4.
  CZelSQLiteSource source(path, 50, 2, [&] {
    ++calls;
    MakeDatabase(path, "INSERT INTO t VALUES (2);");
  });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(source.ReaderCount(), 0);
  EXPECT_EQ(CountRows(source), 3);  // the rows of the first two commits
}

// A writer waiting for its commit holds the lock that keeps new readers of a rollback journal
// out: the source, which began its snapshot before, reads alone instead of failing.
TEST(SQLiteSourceTest, ReadsAloneWhenReadersCannotBegin) {
  TempDir dir;
  std::string path = dir.Path("pending.db");
  MakeDatabase(path, "CREATE TABLE t(v); INSERT INTO t VALUES (1);");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
  {
    // COMMIT fails because the source's read lock is in its way, but the explicit transaction
    // stays open and so does its claim on the file. The callback can run only once: a second BEGIN
    // inside the open transaction would be an error.
    CZelSQLiteSource source(path, 50, 2, [&] {
      Exec(writer, "BEGIN; INSERT INTO t VALUES (2);");
      EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_BUSY);
    });
    EXPECT_EQ(source.ReaderCount(), 0);
    EXPECT_EQ(CountRows(source), 1);
  }
  // The source was closed at the end of the block, so the same transaction can now be committed by
  // trying again.
  Exec(writer, "COMMIT");
  sqlite3_close(writer);
}

// Rowids from one end of their range to the other: every split into ranges reads, range after
// range, the rows of the whole table in the same order, each range numbering its rows from 1.
TEST(SQLiteSourceTest, ReadsRowidRangesAsTheWholeTableReadsThem) {
  TempDir dir;
  std::string path = dir.Path("ranges.db");
  // Table k holds both ends of the 64-bit range. The distance between them is 2^64 - 1, which does
  // not fit in int64_t, so a split that subtracts them as signed numbers overflows. Table r has
  // the real rowids 5 to 7 beside a text column named rowid.
  MakeDatabase(path,
               "CREATE TABLE k(id INTEGER PRIMARY KEY, v);"
               "INSERT INTO k VALUES (-9223372036854775808, 'a'), (-5, 'b'), (0, 'c'), (1, 'd'),"
               " (2, 'e'), (3, 'f'), (10, 'g'), (100, 'h'), (1000, 'i'),"
               " (9223372036854775807, 'j');"
               "CREATE TABLE r(rowid TEXT, v);"  // reached by _rowid_
               "INSERT INTO r(_rowid_, rowid, v) VALUES (7, 'x', 1), (5, 'y', 2), (6, 'z', 3);");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  for (const auto& table : tables) {
    auto whole_cursor = source.OpenRows(table);
    const std::vector<std::string> whole = ReadColumn(*whole_cursor);
    // The list runs from one range to far more parts than there are rows. The number of parts is
    // an upper limit, so fewer ranges may come back.
    for (int parts : {1, 2, 3, 4, 7, 10, 100}) {
      SCOPED_TRACE(table.name + " in " + std::to_string(parts));
      const std::vector<ZelRowidRange> ranges = source.SplitRowids(table, parts);
      ASSERT_FALSE(ranges.empty());
      EXPECT_LE(ranges.size(), static_cast<size_t>(parts));
      // The ranges start at the smallest rowid present and end at the largest: 5 and 7 for r.
      EXPECT_EQ(ranges.front().first, table.name == "k" ? INT64_MIN : 5);
      EXPECT_EQ(ranges.back().last, table.name == "k" ? INT64_MAX : 7);
      std::vector<std::string> joined;
      for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_LE(ranges[i].first, ranges[i].last);
        if (i > 0) {
          // Each range begins right after the one before, so no rowid is skipped or read twice.
          // Adding 1 cannot overflow here, since a range followed by a higher one ends below
          // INT64_MAX.
          EXPECT_EQ(ranges[i].first, ranges[i - 1].last + 1);
        }
        auto cursor = source.OpenRows(table, ranges[i]);
        for (auto& value : ReadColumn(*cursor)) joined.push_back(std::move(value));
      }
      // For r the texts come in the order of the real rowids 5, 6, 7, which is y, z, x, and
      // neither in the order of insertion nor in that of the alphabet.
      EXPECT_EQ(joined, whole);
    }
  }
  // Three rowids in ten parts: three ranges of one rowid each.
  EXPECT_EQ(source.SplitRowids(*Find(tables, "r"), 10).size(), 3u);
}

TEST(SQLiteSourceTest, CannotSplitTablesWithoutRowidsOrRows) {
  TempDir dir;
  std::string path = dir.Path("unsplit.db");
  // Each table has a different obstacle: w has no rowids, doc is virtual, empty has no rows, and
  // taken uses up all three names by which SQL can reach a rowid.
  MakeDatabase(path,
               "CREATE TABLE w(k PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO w VALUES (1, 2);"
               "CREATE VIRTUAL TABLE doc USING fts5(body); INSERT INTO doc VALUES ('text');"
               "CREATE TABLE empty(a);"
               "CREATE TABLE taken(rowid, _rowid_, oid); INSERT INTO taken VALUES (1, 2, 3);");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  for (const char* name : {"w", "doc", "empty", "taken"}) {
    EXPECT_TRUE(source.SplitRowids(*Find(tables, name), 4).empty()) << name;
  }
  // A range on a table without rowids is an error, so a caller has to check that SplitRowids
  // returned something before it asks for a range.
  EXPECT_THROW(source.OpenRows(*Find(tables, "w"), ZelRowidRange{1, 2}), CZelHostError);
}

TEST(SQLiteSourceTest, ReportsFilesItCannotRead) {
  TempDir dir;
  std::string missing = dir.Path("missing.db");
  try {
    CZelSQLiteSource source(missing);
    FAIL() << "no error";
  } catch (const CZelHostError& error) {
    EXPECT_NE(std::string(error.what()).find("\"" + missing + "\""), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(missing));  // opening read-only creates nothing

  std::string text = dir.Path("text.db");
  zeltest::WriteFile(text, std::string(4096, 'x'));
  try {
    CZelSQLiteSource source(text);
    FAIL() << "no error";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(std::string(error.what()), "The file \"" + text +
                                             "\" is not a readable SQLite database: file is not a "
                                             "database.");
  }
}

// SQLite's default VFS with its sleeps counted: the busy handler that sqlite3_busy_timeout sets
// sleeps through the VFS between its attempts, for as long in all as the timeout, so the sum of
// the sleeps asked is the time that a connection waited for a lock, without a clock. The sleeps
// pass at once; `before_sleep`, when set, runs before the next one (once).
class CountedSleeps {
 public:
  CountedSleeps() : base_(sqlite3_vfs_find(nullptr)), vfs_(*base_) {
    vfs_.zName = "zel-counted-sleeps";
    vfs_.xSleep = &Sleep;
    current_ = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~CountedSleeps() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&vfs_);
    current_ = nullptr;
  }
  CountedSleeps(const CountedSleeps&) = delete;
  CountedSleeps& operator=(const CountedSleeps&) = delete;

  int sleeps = 0;
  long long microseconds = 0;
  std::function<void()> before_sleep;

 private:
  static int Sleep(sqlite3_vfs*, int microseconds) {
    CountedSleeps& counted = *current_;
    if (counted.before_sleep) std::exchange(counted.before_sleep, nullptr)();
    ++counted.sleeps;
    counted.microseconds += microseconds;
    return microseconds;
  }

  static inline CountedSleeps* current_ = nullptr;
  sqlite3_vfs* base_;
  sqlite3_vfs vfs_;
};

// Another connection holds the database under an exclusive lock: the source waits the time it
// was given, then fails with a sentence that says so.
TEST(SQLiteSourceTest, WaitsForALockedDatabaseThenSaysItWasLocked) {
  TempDir dir;
  std::string path = dir.Path("locked.db");
  MakeDatabase(path, "CREATE TABLE t(v); INSERT INTO t VALUES (1);");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  {
    CountedSleeps counted;
    try {
      CZelSQLiteSource source(path, 50);
      ADD_FAILURE() << "no error";
    } catch (const CZelHostError& error) {
      EXPECT_EQ(std::string(error.what()),
                "The SQLite database \"" + path +
                    "\" is locked by another connection: it "
                    "stayed locked for the 50 ms that the host waited (--busy-timeout MS waits "
                    "longer).");
    }
    EXPECT_GT(counted.sleeps, 1) << "no retry";
    EXPECT_EQ(counted.microseconds, 50 * 1000) << "the wait is the 50 ms given";
  }

  {
    CountedSleeps counted;
    try {
      CZelSQLiteSource source(path, 0);
      ADD_FAILURE() << "no error";
    } catch (const CZelHostError& error) {
      EXPECT_EQ(std::string(error.what()),
                "The SQLite database \"" + path +
                    "\" is locked by another connection; "
                    "--busy-timeout 0 allows no wait (--busy-timeout MS waits longer).");
    }
    EXPECT_EQ(counted.sleeps, 0);
  }

  // Once the lock is gone, the source opens; a lock released within the wait is waited for.
  ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    CZelSQLiteSource source(path, 50);
    EXPECT_EQ(source.ReadTables().size(), 1u);
  }
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    CountedSleeps counted;
    counted.before_sleep = [holder] { sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr); };
    EXPECT_NO_THROW(CZelSQLiteSource(path, 5000));
    EXPECT_EQ(counted.sleeps, 1) << "the source went on after the first wait";
  }
  sqlite3_close(holder);
}

// A virtual table's module keeps its data in shadow tables, which the schema lists as
// tables of their own; a virtual table whose module this SQLite lacks cannot be read, which
// ReadTable says instead of failing.
TEST(SQLiteSourceTest, ListsVirtualAndShadowTablesAndTellsAnUnreadableOne) {
  TempDir dir;
  std::string path = dir.Path("virtual.db");
  // CREATE VIRTUAL TABLE would fail for an unknown module, so the entry for gone is written
  // straight into the schema table, which SQLite allows only while writable_schema is on. Its root
  // page is 0 because a virtual table has no B-tree of its own.
  MakeDatabase(path,
               "CREATE TABLE plain(a);"
               "CREATE VIRTUAL TABLE doc USING fts5(title, body);"
               "INSERT INTO doc VALUES ('one', 'first text');"
               "PRAGMA writable_schema = ON;"
               "INSERT INTO sqlite_schema VALUES ('table', 'gone', 'gone', 0, "
               "'CREATE VIRTUAL TABLE gone USING no_such_module(a, b)');"
               "PRAGMA writable_schema = OFF;");
  CZelSQLiteSource source(path);
  using Kind = ZelSourceTableEntry::Kind;
  std::vector<std::string> shadows;
  std::vector<std::string> others;
  for (const auto& entry : source.ListTables()) {
    if (entry.kind == Kind::kShadow) {
      shadows.push_back(entry.name);
    } else {
      others.push_back(entry.name + (entry.kind == Kind::kVirtual ? " (virtual)" : ""));
    }
  }
  // The shadow tables are sorted so that the test does not depend on the order in which fts5
  // creates them. The other tables are compared in the order listed.
  std::sort(shadows.begin(), shadows.end());
  EXPECT_EQ(shadows, (std::vector<std::string>{"doc_config", "doc_content", "doc_data",
                                               "doc_docsize", "doc_idx"}));
  EXPECT_EQ(others, (std::vector<std::string>{"plain", "doc (virtual)", "gone (virtual)"}));

  ZelSourceTable doc = source.ReadTable({"doc", "", Kind::kVirtual});
  EXPECT_TRUE(doc.unreadable.empty());
  ASSERT_EQ(doc.columns.size(), 2u);  // its hidden columns are left out
  EXPECT_EQ(doc.columns[1].name, "body");
  // The reason is SQLite's own message and the columns stay empty. A caller must look at
  // unreadable first, or it would take gone for a table without columns.
  ZelSourceTable gone = source.ReadTable({"gone", "", Kind::kVirtual});
  EXPECT_EQ(gone.unreadable, "no such module: no_such_module");
  EXPECT_TRUE(gone.columns.empty());
}

TEST(SQLiteSourceTest, ReadsCollationsAndTheAutoincrementSequence) {
  TempDir dir;
  std::string path = dir.Path("sequence.db");
  // The rows of counted get the ids 1, 2 and 3, and deleting the last does not lower the stored
  // sequence, so the next id would be 4 and not 3.
  MakeDatabase(path,
               "CREATE TABLE counted(id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "name TEXT COLLATE NOCASE, code TEXT);"
               "CREATE TABLE plain(id INTEGER PRIMARY KEY);"
               "CREATE TABLE unused(id INTEGER PRIMARY KEY AUTOINCREMENT);"
               "INSERT INTO counted(name) VALUES ('a'), ('b'), ('c');"
               "DELETE FROM counted WHERE id = 3;"
               "INSERT INTO plain VALUES (7);");
  CZelSQLiteSource source(path);
  auto tables = source.ReadTables();
  const auto* counted = Find(tables, "counted");
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(counted->sequence, std::optional<int64_t>(3));  // the deleted row's number too
  EXPECT_EQ(counted->columns[1].collation, "NOCASE");
  EXPECT_EQ(counted->columns[2].collation, "BINARY");
  // Without AUTOINCREMENT there is no sequence to report, even though the table holds id 7; the
  // largest id must not be given in its place.
  EXPECT_EQ(Find(tables, "plain")->sequence, std::nullopt);
  EXPECT_EQ(Find(tables, "unused")->sequence, std::nullopt);  // no number given out yet
}

}  // namespace
