/*
 * Builds the source database in two steps: the generated database is made at the path, then a
 * connection of its own adds the table whose name holds markup and the bulk table. The bulk rows
 * are put together in memory from name pieces and a pseudo-random generator with a fixed seed,
 * then go in through one Insert. Adding, removing or reordering a draw from the generator changes
 * the values that follow it.
 */
#include "e2e/streamed_database.h"

#include <cstdint>
#include <vector>

#include "e2e/generated_database.h"
#include "e2e/sql_text.h"
#include "e2e/sqlite_database.h"

namespace zel_e2e {

namespace {

// Pseudo-random numbers, the same on every run.
class Numbers {
 public:
  uint32_t Next() {
    // The unsigned product wraps modulo 2^64, which the generator relies on. Its low bits repeat
    // after short cycles, so only the upper 31 are returned, giving 0 to 2147483647.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // Gives 0 to n - 1; `n` must be positive.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint64_t state_ = 20261224;
};

// Pieces of names in several scripts and the characters that need escaping somewhere.
const std::vector<std::string> kNamePieces = {
    "O'Brien",
    "back\\slash",
    "\"quoted\"",
    "line\nbreak",
    "cr\r\nlf",
    "tab\there",
    "?>",
    "<b>bold</b>",
    "&amp;",
    "M\xC3\xBCller",
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA",
    "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
    "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
    "\xE6\x9D\xB1\xE4\xBA\xAC",
    "\xED\x95\x9C\xEA\xB5\xAD",
    "\xD8\xA7\xD9\x84\xD9\x82\xD8\xA7\xD9\x87\xD8\xB1\xD8\xA9",
    "\xF0\x9F\x98\x80",
    "\xE0\xA4\xA6\xE0\xA4\xBF\xE0\xA4\xB2\xE0\xA5\x8D\xE0\xA4\xB2\xE0\xA5\x80",
    "; DROP TABLE x; --",
    "/* not */ # a comment",
    "DELIMITER $$"};

// Pads to a fixed width, 7 to "07" and 12 to "12", as the date and time texts need.
std::string TwoDigits(int n) {
  std::string text = n < 10 ? "0" : "";
  return text.append(std::to_string(n));
}

std::string PayloadBytes(Numbers& numbers, size_t size) {
  std::string bytes(size, '\0');
  // Half random, half repeated, so that compression pays for some parts but not all.
  for (size_t i = 0; i < size; ++i) {
    // Next() has 31 bits, so the shift leaves 0 to 127. For a size of 10, bytes 0 to 4 are random
    // and bytes 5 to 9 are 5, 6, 0, 1, 2.
    bytes[i] = static_cast<char>(i < size / 2 ? numbers.Next() >> 24 : i % 7);
  }
  return bytes;
}

}  // namespace

void BuildStreamedDatabase(const std::string& path, int rows, int row_bytes) {
  BuildGeneratedDatabase(path);
  SqliteDatabase db(path);
  // SQLite accepts names in backquotes as MySQL does, so the helper for the server's SQL serves
  // here too.
  db.Exec("CREATE TABLE " + Backquoted(kMarkupNameTable) +
          " (id INTEGER PRIMARY KEY, note TEXT);"
          "CREATE TABLE " +
          Backquoted(kBulkTable) +
          " (id INTEGER PRIMARY KEY, customer TEXT NOT NULL, amount REAL, placed DATE,"
          " placed_at DATETIME, quantity INTEGER, note TEXT, payload BLOB,"
          " parent_code TEXT REFERENCES parent (code) ON DELETE SET NULL);"
          "CREATE UNIQUE INDEX orders_customer ON " +
          Backquoted(kBulkTable) +
          " (customer);"
          "CREATE INDEX orders_placed ON " +
          Backquoted(kBulkTable) + " (placed, quantity);");
  db.Insert("INSERT INTO " + Backquoted(kMarkupNameTable) + " VALUES (?, ?);",
            {{Integer(1), Text("a & b <i>c</i>")}, {Integer(2), Null()}});

  Numbers numbers;
  const std::vector<SqliteValue> parents = {Text("A"), Text("b"), Text("C"), Text("\xE6\x9D\xB1"),
                                            Null()};
  std::vector<std::vector<SqliteValue>> values;
  values.reserve(static_cast<size_t>(rows));
  for (int id = 1; id <= rows; ++id) {
    // The row number makes the name unique; the pieces make it awkward.
    std::string customer =
        kNamePieces[static_cast<size_t>(numbers.Below(static_cast<int>(kNamePieces.size())))] +
        " " + std::to_string(id) + " " + kNamePieces[static_cast<size_t>(id) % kNamePieces.size()];
    // Days stop at 28, so each one exists in every month and no date needs checking.
    const std::string day = TwoDigits(numbers.Below(28) + 1);
    const std::string month = TwoDigits(numbers.Below(12) + 1);
    const std::string date = std::to_string(1990 + numbers.Below(40)) + "-" + month + "-" + day;
    const std::string time = TwoDigits(numbers.Below(24)) + ":" + TwoDigits(numbers.Below(60)) +
                             ":" + TwoDigits(numbers.Below(60));
    std::string note;
    // Whole pieces are added until the note reaches half of `row_bytes`, so it may run over by
    // part of a piece. A `row_bytes` of 0 or 1 leaves it empty.
    while (note.size() < static_cast<size_t>(row_bytes) / 2) {
      note += kNamePieces[static_cast<size_t>(numbers.Below(static_cast<int>(kNamePieces.size())))];
      note += ' ';
    }
    // Every 17th row has NULL from amount to payload. The customer stays, as its column is NOT
    // NULL, and the parent follows its own cycle of five: row 17 gets "C", while row 34 gets NULL
    // there as well.
    const bool nulls = id % 17 == 0;
    // A braced list is evaluated from left to right, so the draws inside it keep a fixed order.
    // The amount runs from -1000.00 to 98999.99 and the quantity from -2000000000 to 147483647,
    // which fits a signed 32-bit integer.
    values.push_back({
        Integer(id),
        Text(customer),
        nulls ? Null() : Real((numbers.Next() % 10000000) / 100.0 - 1000.0),
        nulls ? Null() : Text(date),
        nulls ? Null() : Text(date + " " + time),
        nulls ? Null() : Integer(static_cast<int64_t>(numbers.Next()) - 2000000000),
        nulls ? Null() : Text(note),
        nulls ? Null() : Blob(PayloadBytes(numbers, static_cast<size_t>(row_bytes) / 4)),
        parents[static_cast<size_t>(id) % parents.size()],
    });
  }
  db.Insert("INSERT INTO " + Backquoted(kBulkTable) + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);",
            values);
}

}  // namespace zel_e2e
