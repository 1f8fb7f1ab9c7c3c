/*
 * Builds a SQLite file in one pass: the schema, then the rows, then the views over them. Small
 * generators supply the bulky values, and they are deterministic, so each run yields the same
 * data. The wide table of value kinds is written from per-column lists that are turned into rows;
 * the other tables get their rows directly. Rows, keys and views depend on one another, so
 * changing a value can change what a view returns or which keys collide.
 */
#include "e2e/generated_database.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "e2e/sqlite_database.h"

namespace zel_e2e {

namespace {

using Column = std::vector<SqliteValue>;

// Stands for SQL NULL in the lists below and fills the columns that run out of entries.
const SqliteValue kNull = Null();

// Pseudo-random bytes, the same on every run.
std::string Bytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    // The unsigned arithmetic wraps modulo 2^32 by definition, and the top byte is taken because
    // the low bits of such a generator repeat after short periods. With seed 7 the first state is
    // 1025555898, which gives the byte 61.
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// A text of at least `size` bytes of one-, two-, three- and four-byte characters and the
// characters that need escaping.
std::string LongText(size_t size) {
  // One piece is 30 bytes and is appended whole, so no multi-byte character is cut at the end. For
  // a size of 70000 that makes 2334 pieces, 70020 bytes.
  const std::string piece =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80 'q' \\ \"x\"\n";
  std::string text;
  while (text.size() < size) text += piece;
  return text;
}

std::string AllBytes() {
  std::string bytes;
  // The counter is an int because an unsigned char could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Writes the columns side by side: row i holds entry i of each column, NULL past its end.
void InsertColumns(SqliteDatabase& db, const std::string& insert,
                   const std::vector<Column>& columns) {
  size_t rows = 0;
  // The longest column sets the number of rows, so a value can be added to one column without
  // padding the others.
  for (const Column& column : columns) rows = std::max(rows, column.size());
  std::vector<std::vector<SqliteValue>> values(rows);
  for (size_t r = 0; r < rows; ++r) {
    // The first placeholder of `insert` is the row's id, counted from 1; the columns follow in the
    // order of the list, so the statement needs one placeholder more than there are columns.
    values[r].push_back(Integer(static_cast<int64_t>(r + 1)));
    for (const Column& column : columns) values[r].push_back(r < column.size() ? column[r] : kNull);
  }
  db.Insert(insert, values);
}

}  // namespace

// Referenced rows go in before the rows that refer to them, except in employee and in the a_side
// and b_side pair, whose references run forward.
void BuildGeneratedDatabase(const std::string& path) {
  SqliteDatabase db(path);
  // SQLite accepts a reference to a table not yet created, which lets a_side name b_side. It also
  // accepts b_side.a_id as NOT NULL together with ON DELETE SET NULL, as the action matters only
  // when a parent row is deleted.
  db.Exec(R"sql(
CREATE TABLE kinds (
  id INTEGER PRIMARY KEY,
  i INTEGER,
  r REAL,
  t TEXT,
  b BLOB,
  anything,
  d DATE,
  dt DATETIME,
  tm TIME,
  flag BOOLEAN,
  price NUMERIC(12,4),
  short VARCHAR(10),
  big_integer INTEGER
);
CREATE TABLE parent (
  code TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  since DATE DEFAULT '2000-01-01'
);
CREATE TABLE child (
  id INTEGER PRIMARY KEY,
  parent_code TEXT REFERENCES parent (code) ON DELETE SET NULL ON UPDATE CASCADE,
  n INTEGER NOT NULL DEFAULT 0,
  note TEXT
);
CREATE INDEX child_n ON child (n DESC, parent_code);
CREATE TABLE blank_key (
  code TEXT PRIMARY KEY,
  n INTEGER
);
CREATE TABLE pair (
  a INTEGER NOT NULL,
  b TEXT NOT NULL,
  label TEXT,
  PRIMARY KEY (a, b)
);
CREATE TABLE "odd name's table" (
  "odd column" INTEGER PRIMARY KEY,
  x INTEGER NOT NULL,
  y TEXT NOT NULL,
  "it's ?> // "" column" TEXT,
  FOREIGN KEY (x, y) REFERENCES pair (a, b) ON DELETE RESTRICT ON UPDATE NO ACTION
);
CREATE UNIQUE INDEX odd_unique ON "odd name's table" (y, x);
CREATE TABLE employee (
  id INTEGER PRIMARY KEY,
  manager_id INTEGER REFERENCES employee (id) ON DELETE SET NULL,
  "key" TEXT,
  "group" INTEGER
);
CREATE TABLE a_side (id INTEGER PRIMARY KEY, b_id INTEGER REFERENCES b_side (id));
CREATE TABLE b_side (id INTEGER PRIMARY KEY, a_id INTEGER NOT NULL REFERENCES a_side (id)
  ON DELETE SET NULL ON UPDATE SET DEFAULT);
CREATE TABLE zero_key (id INTEGER PRIMARY KEY, v TEXT);
CREATE TABLE without_rowid (k TEXT PRIMARY KEY, v) WITHOUT ROWID;
CREATE TABLE no_key (a INTEGER, b TEXT);
CREATE TABLE empty_table (a INTEGER, b TEXT NOT NULL DEFAULT 'x');
)sql");

  // Names of letters beyond Latin, with a line break, a tab, a backquote, a reserved word.
  const std::string names_table =
      "\"\xD0\xA2\xD0\xB0\xD0\xB1\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0\n\xE5\x90\x8D\xE5\x89\x8D\"";
  // The table name carries its own double quotes, so it can be spliced into all three statements
  // as it is. A backquote would end a MySQL quoted name unless doubled, and ?> ends a PHP block
  // even inside a // comment.
  db.Exec("CREATE TABLE " + names_table +
          " (\"line\nbreak\" INTEGER PRIMARY KEY, \"tab\there\" TEXT, \"select\" TEXT,"
          " \"a`b\" TEXT, \"?>x\" TEXT);"
          "CREATE INDEX \"idx`q\" ON " +
          names_table +
          " (\"a`b\", \"select\");"
          "INSERT INTO " +
          names_table + " VALUES (1, 'v', 'w', 'x', 'y'), (2, NULL, '', 'x', '?>');");

  const int64_t kMaxInt = std::numeric_limits<int64_t>::max();
  const int64_t kMinInt = std::numeric_limits<int64_t>::min();
  // The text column is the longest with 20 entries, so ids run from 1 to 20; the integer column
  // has 8, which leaves it NULL from row 9 on. 9007199254740993 is 2^53 + 1, which a double would
  // round to 9007199254740992. The column without a declared type converts nothing, so each value
  // there keeps its storage class.
  InsertColumns(
      db,
      "INSERT INTO kinds (id, i, r, t, b, anything, d, dt, tm, flag, price, short, big_integer)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
      {
          // i: integers up to 64 bits, beyond what a double holds exactly.
          {kNull, Integer(0), Integer(-1), Integer(1), Integer(2147483647),
           Integer(-2147483647 - 1), Integer(9007199254740993), Integer(-9007199254740993)},
          // r: reals at the edges of double precision, and integral ones.
          {kNull, Real(0.1), Real(-0.0), Real(1e308), Real(1.7976931348623157e308),
           Real(-1.7976931348623157e308), Real(2.2250738585072014e-308),
           Real(4.9406564584124654e-324), Real(123456789.12345679), Real(1.0 / 3.0),
           Real(9007199254740992.0), Real(1e-7), Real(3.0), Real(-2.5e-10),
           Real(0.30000000000000004), Real(6.02214076e23)},
          // t: texts that need escaping at every level, and a long one.
          {kNull,
           Text(""),
           Text("it's"),
           Text("back\\slash"),
           Text("\"double\" quotes"),
           Text("line\nbreak"),
           Text("cr\r\nlf"),
           Text("\x01\x02\x07\x08\x0b\x0c\x1a\x1b\x7f\ttab"),
           Text("?>"),
           Text("<?php echo 'INJECTED'; ?>"),
           Text("// not a comment /* */"),
           Text("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E outside the BMP"),
           Text("Gr\xC3\xBC\xC3\x9F"
                "e \xE6\x9D\xB1\xE4\xBA\xAC \xD0\x9C\xD0\xBE\xD1\x81"),
           Text("NULL"),
           Text("0x41"),
           Text("  padded  "),
           Text("\\n \\' \\\\ \\0"),
           Text("$dbName {$x} %s %d %1$s"),
           Text("');\necho 'INJECTED'; //"),
           Text(LongText(70000))},
          // b: blobs, empty to large.
          {kNull, Blob(""), Blob(std::string(1, '\0')), Blob(AllBytes()), Blob("'\\\"?>"),
           Blob(Bytes(1200000, 7)), Blob("plain text")},
          // anything: a column of no declared type holding every storage class.
          {Integer(5), Real(1.5), Text("text"), Blob(std::string("\x00\xff", 2)), kNull,
           Integer(-7), Real(0.1)},
          // d, dt, tm: dates and times MySQL holds as they are.
          {Text("2024-02-29"), Text("1000-01-01"), Text("9999-12-31"), kNull, Text("1970-01-01")},
          {Text("2024-01-31 13:45:00"), Text("1970-01-01 00:00:00"), Text("9999-12-31 23:59:59"),
           kNull, Text("2000-02-29 12:00:00")},
          {Text("00:00:00"), Text("23:59:59"), Text("12:34:56"), kNull},
          {Integer(1), Integer(0), kNull, Integer(1)},
          {Real(12.3456), Integer(0), Real(-99999999.9999), kNull, Real(0.5), Integer(42)},
          {Text("abc"), Text("\xC3\xA4\xC3\xB6\xC3\xBC"), Text(""), kNull, Text("ten chars!")},
          // big_integer: only integers, the largest ones.
          {Integer(kMaxInt), Integer(kMinInt), Integer(0), kNull},
      });

  // The explicit NULL in `since` is stored as NULL: the column's default applies only when an
  // insert leaves the column out.
  db.Insert("INSERT INTO parent (code, name, since) VALUES (?, ?, ?);",
            {{Text("A"), Text("Alpha"), Text("2001-02-03")},
             {Text("b"), Text("beta's"), kNull},
             {Text("C"), Text("C's code"), Text("2020-12-31")},
             {Text("\xE6\x9D\xB1"), Text("\xE6\x9D\xB1\xE4\xBA\xAC"), kNull}});
  // The values of n feed the views: rows 5 and 6 tie at 7, row 2 is negative, and row 4 has
  // neither a parent nor a positive n, so the join view drops it.
  db.Insert("INSERT INTO child (id, parent_code, n, note) VALUES (?, ?, ?, ?);",
            {{Integer(1), Text("A"), Integer(3), Text("first")},
             {Integer(2), Text("A"), Integer(-1), kNull},
             {Integer(3), Text("b"), Integer(10), Text("x\ny")},
             {Integer(4), kNull, Integer(0), Text("orphan")},
             {Integer(5), Text("C"), Integer(7), Text("C")},
             {Integer(6), Text("\xE6\x9D\xB1"), Integer(7), Text("east")}});
  // Keys that differ only by a trailing blank, which MySQL's text comparison ignores.
  db.Insert("INSERT INTO blank_key (code, n) VALUES (?, ?);",
            {{Text("C "), Integer(1)}, {Text("C"), Integer(2)}, {Text(" C"), Integer(3)}});
  // The keys (1, one) and (1, One) differ only in letter case: two keys under SQLite's default
  // BINARY collation, but one under a collation that ignores case.
  db.Insert("INSERT INTO pair (a, b, label) VALUES (?, ?, ?);",
            {{Integer(1), Text("one"), Text("1/one")},
             {Integer(1), Text("One"), kNull},
             {Integer(2), Text("two"), Text("2/two")}});
  // Each (x, y) repeats a key of pair exactly, case included, so the left join in pair_labels
  // finds a partner for each row of pair.
  db.Insert("INSERT INTO \"odd name's table\" VALUES (?, ?, ?, ?);",
            {{Integer(1), Integer(1), Text("one"), Text("a'b")},
             {Integer(2), Integer(1), Text("One"), kNull},
             {Integer(3), Integer(2), Text("two"), Text("?>")}});

  // A foreign key on its own table and two tables that refer to each other, each row
  // referring to one that comes later.
  db.Insert("INSERT INTO employee VALUES (?, ?, ?, ?);",
            {{Integer(1), Integer(3), Text("k1"), Integer(1)},
             {Integer(2), Integer(3), kNull, Integer(2)},
             {Integer(3), kNull, Text("boss"), kNull}});
  // Row 1 names row 2 of b_side, which the next call adds. This order needs SQLite's foreign key
  // enforcement to be off, as it is by default.
  db.Insert("INSERT INTO a_side VALUES (?, ?);", {{Integer(1), Integer(2)}, {Integer(2), kNull}});
  db.Insert("INSERT INTO b_side VALUES (?, ?);",
            {{Integer(2), Integer(1)}, {Integer(3), Integer(2)}});
  // Keys that an AUTO_INCREMENT column would renumber.
  db.Insert("INSERT INTO zero_key VALUES (?, ?);",
            {{Integer(0), Text("zero")}, {Integer(-5), Text("negative")}, {Integer(7), kNull}});
  // The keys k and K differ only in case, and the untyped column v holds an integer, a real and a
  // text.
  db.Insert(
      "INSERT INTO without_rowid VALUES (?, ?);",
      {{Text("k"), Integer(1)}, {Text("K"), Real(2.5)}, {Text("\xE2\x82\xAC"), Text("euro")}});
  // Equal rows in a table without key.
  db.Insert("INSERT INTO no_key VALUES (?, ?);",
            {{Integer(1), Text("x")}, {Integer(1), Text("x")}, {kNull, kNull}});

  // Where a view cuts its rows with LIMIT, the order ends in a unique id, so the choice is fixed:
  // top_children gives ids 3, 5 and 6, the tie at 7 settled by id. child_texts skips id 1 and
  // gives ids 2 to 5; for id 2 the NULL note makes label and starts_f NULL as well. child_counts
  // has five groups, one of them for the NULL parent.
  db.Exec(R"sql(
CREATE VIEW child_parent AS
  SELECT c.id, p.name, c.n * 2 AS twice, c.note
  FROM child c JOIN parent p ON p.code = c.parent_code
  WHERE c.n > 0;
CREATE VIEW child_counts AS
  SELECT parent_code, COUNT(*) AS children, SUM(n) AS total
  FROM child
  GROUP BY parent_code;
CREATE VIEW top_children AS
  SELECT id, n FROM child ORDER BY n DESC, id LIMIT 3;
CREATE VIEW child_texts AS
  SELECT id, note || '''s \\ ' || n AS label,
         CASE WHEN n > 5 THEN 'big' WHEN n < 0 THEN 'negative' ELSE 'small' END AS size,
         n BETWEEN 0 AND 7 AS in_range, note IS NULL AS no_note, note LIKE 'f%' AS starts_f,
         n IN (3, 7) AS three_or_seven, CAST(n AS REAL) / 2 AS half
  FROM child ORDER BY id LIMIT 4 OFFSET 1;
CREATE VIEW pair_labels AS
  SELECT p.a, p.b, o.y, p.label
  FROM pair p LEFT JOIN "odd name's table" o ON o.x = p.a AND o.y = p.b;
)sql");
}

}  // namespace zel_e2e
