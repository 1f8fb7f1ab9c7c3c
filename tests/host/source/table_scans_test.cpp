#include "host/source/table_scans.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_test_util.h"
#include "scan_text.h"

namespace {

using zeltest::MakeDatabase;
using zeltest::TempDir;

// Rows whose rowids lie far apart (a table wider than one range of the parallel scan with few
// rows), with values of every kind and the first rows of every problem late in the table.
const char kVariedTables[] =
    "CREATE TABLE big(id INTEGER PRIMARY KEY, a INT, r REAL, t TEXT, b BLOB, m);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
    " INSERT INTO big SELECT i * 100,"
    "  CASE WHEN i % 7 = 0 THEN NULL ELSE i * 37 - 50000 END,"
    "  CASE WHEN i = 2500 THEN 9e999 WHEN i % 3 = 0 THEN i / 8.0 ELSE 1e-7 * i END,"
    "  CASE WHEN i = 1500 THEN 'caf' || char(233) WHEN i = 2800 THEN char(128512)"
    "   WHEN i = 2000 THEN CAST(x'ff41' AS TEXT) WHEN i = 2200 THEN 'a' || char(0) || 'b'"
    "   WHEN i = 2999 THEN 'end ' WHEN i % 4 = 0 THEN printf('2012-03-%02d', i % 28 + 1)"
    "   WHEN i % 4 = 1 THEN printf('2012-03-04 05:06:07.%0*d', i % 6 + 1, 1)"
    "   ELSE 'name ' || i END,"
    "  zeroblob(i % 50),"
    "  CASE i % 4 WHEN 0 THEN i WHEN 1 THEN 'x' || i WHEN 2 THEN i * 0.5 ELSE NULL END"
    " FROM n;"
    "CREATE TABLE small(id INTEGER PRIMARY KEY, v TEXT);"
    "INSERT INTO small VALUES (1, 'one'), (2, NULL), (3, '3.25');"
    "CREATE TABLE keyed(k TEXT PRIMARY KEY, n INT) WITHOUT ROWID;"
    "INSERT INTO keyed VALUES ('b', 2), ('a', 1);"
    "CREATE TABLE bare(x);";

struct Scanned {
  std::vector<ZelScanRequest> requests;
  std::vector<ZelSourceTable> tables;
};

Scanned Requests(CZelSQLiteSource& source) {
  Scanned scanned;
  scanned.tables = source.ReadTables();
  for (const auto& table : scanned.tables) {
    ZelScanRequest request;
    request.table = &table;
    for (size_t c = 0; c < table.columns.size(); ++c) {
      request.value_columns.push_back(static_cast<int>(c));
    }
    scanned.requests.push_back(std::move(request));
  }
  return scanned;
}

// Scans by one thread and by several, with the source's connection and its readers, are the
// scans of ScanTable: the same column scans, the same sets of values.
TEST(TableScansTest, ScansAlikeOnOneAndOnSeveralThreads) {
  TempDir dir;
  std::string path = dir.Path("varied.db");
  MakeDatabase(path, kVariedTables);
  CZelSQLiteSource source(path, 5000, 3);
  ASSERT_EQ(source.ReaderCount(), 3);
  Scanned scanned = Requests(source);
  ASSERT_GT(source.SplitRowids(scanned.tables[0], 4).size(), 1u);
  CZelMemoryBudget budget(int64_t{1} << 20);
  const std::vector<ZelTableScanResult> one = ScanTables(source, scanned.requests, 1, budget);
  for (int threads : {2, 4, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::vector<ZelTableScanResult> many =
        ScanTables(source, scanned.requests, threads, budget);
    ASSERT_EQ(many.size(), scanned.tables.size());
    for (size_t r = 0; r < scanned.tables.size(); ++r) {
      SCOPED_TRACE(scanned.tables[r].name);
      EXPECT_FALSE(many[r].error);
      const std::vector<ZelColumnScan> expected = ScanTable(source, scanned.tables[r]);
      ASSERT_EQ(many[r].columns.size(), expected.size());
      ASSERT_EQ(one[r].columns.size(), expected.size());
      for (size_t c = 0; c < expected.size(); ++c) {
        EXPECT_EQ(zeltest::ScanText(many[r].columns[c]), zeltest::ScanText(expected[c]))
            << "column " << c;
        EXPECT_TRUE(many[r].columns[c] == expected[c]);
        EXPECT_TRUE(one[r].columns[c] == expected[c]);
        const auto& set = many[r].value_sets[c];
        const auto& alone = one[r].value_sets[c];
        ASSERT_EQ(set.has_value(), alone.has_value()) << "column " << c;
        if (set) {
          EXPECT_TRUE(set->IsSubsetOf(*alone) && alone->IsSubsetOf(*set));
        }
      }
    }
  }
  // big: the rowids and the integer column have sets, the mixed column has none.
  const auto& sets = one[0].value_sets;
  ASSERT_TRUE(sets[0] && sets[1]);
  EXPECT_TRUE(sets[0]->Contains(300000));
  EXPECT_FALSE(sets[0]->Contains(300001));
  EXPECT_TRUE(sets[1]->Contains(1 * 37 - 50000));
  EXPECT_FALSE(sets[1]->Contains(7 * 37 - 50000));  // a NULL there
  EXPECT_FALSE(sets[2] || sets[3] || sets[4] || sets[5]);
}

// A table that SQLite cannot read: its result holds the very error that ScanTable throws, on
// any number of threads, and the other tables are scanned.
TEST(TableScansTest, KeepsTheErrorOfATableThatCannotBeRead) {
  TempDir dir;
  std::string path = dir.Path("collation.db");
  MakeDatabase(path,
               "CREATE TABLE w(k TEXT COLLATE LOCALIZED PRIMARY KEY, v) WITHOUT ROWID;"
               "INSERT INTO w VALUES ('x', 1);",
               "LOCALIZED");
  MakeDatabase(path, kVariedTables);

  CZelSQLiteSource source(path, 5000, 2);
  Scanned scanned = Requests(source);
  ASSERT_EQ(scanned.tables[0].name, "w");
  std::string expected;
  try {
    ScanTable(source, scanned.tables[0]);
  } catch (const CZelSQLiteError& error) {
    expected = error.what();
  }
  ASSERT_FALSE(expected.empty());
  for (int threads : {1, 3}) {
    CZelMemoryBudget budget(int64_t{1} << 20);
    const std::vector<ZelTableScanResult> results =
        ScanTables(source, scanned.requests, threads, budget);
    ASSERT_TRUE(results[0].error);
    try {
      std::rethrow_exception(results[0].error);
    } catch (const CZelSQLiteError& error) {
      EXPECT_EQ(error.what(), expected);
      EXPECT_TRUE(error.OfOneObject());
    }
    EXPECT_TRUE(results[0].columns.empty());
    EXPECT_FALSE(results[0].value_sets[0] || results[0].value_sets[1]);
    EXPECT_FALSE(results[1].error);
    EXPECT_EQ(results[1].columns[0].rows, 3000);
  }
}

// A set is given up at the first value that is not an integer (a text "5" too), and when the
// budget is spent; NULLs are left out of it.
TEST(TableScansTest, GivesUpSetsOfValuesThatAreNotAllIntegers) {
  TempDir dir;
  std::string path = dir.Path("sets.db");
  MakeDatabase(path,
               "CREATE TABLE t(ints INT, texts, reals, far INT);"
               "INSERT INTO t VALUES (1, 1, 1, 0), (NULL, '5', 2.0, 100000), (3, 3, 3.5, 200000);");
  CZelSQLiteSource source(path);
  Scanned scanned = Requests(source);
  {
    CZelMemoryBudget budget(int64_t{1} << 20);
    const auto results = ScanTables(source, scanned.requests, 1, budget);
    const auto& sets = results[0].value_sets;
    ASSERT_TRUE(sets[0] && sets[3]);
    EXPECT_TRUE(sets[0]->Contains(1) && sets[0]->Contains(3) && !sets[0]->Contains(2));
    EXPECT_FALSE(sets[1]);  // '5' is a text
    EXPECT_FALSE(sets[2]);  // reals, 2.0 too
  }
  {
    // Room for three blocks: `ints` takes one, `far` would take three.
    scanned.requests[0].value_columns = {0, 3};
    CZelMemoryBudget budget(3 * CZelIntegerSet::kBlockBytes);
    const auto results = ScanTables(source, scanned.requests, 1, budget);
    const auto& sets = results[0].value_sets;
    EXPECT_TRUE(sets[0]);
    EXPECT_FALSE(sets[3]);
  }
}

}  // namespace
