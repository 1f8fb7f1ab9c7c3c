// The canonical dump of a database, made alike from the SQLite source and from the MariaDB
// target so that the two can be compared value by value: tables with their columns and rows,
// indexes, foreign keys, and the rows of each view.
//
// A value is NULL, a number or bytes. Numbers are compared in one canonical text: integers in
// decimal, other numbers as the shortest text that reads back as the same double (integral
// doubles below 2^63 in decimal, so that 45, 45.0 and the DECIMAL text 45.00 agree). Texts and
// blobs are their bytes. A number of the source and bytes of the target are the same value
// when the bytes read as that number (MySQL keeps a number written into a text column as its
// text).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zel_e2e {

class DumpValue {
 public:
  enum class Kind { kNull, kNumber, kBytes };

  static DumpValue Null() { return DumpValue(Kind::kNull, ""); }
  // `text` must be a canonical number (CanonicalNumber).
  static DumpValue Number(const std::string& text) { return DumpValue(Kind::kNumber, text); }
  static DumpValue Bytes(const std::string& bytes) { return DumpValue(Kind::kBytes, bytes); }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  // Orders values of one kind; NULL first.
  std::string SortKey() const;
  // "NULL", "#1.5", or the bytes between apostrophes with \xHH for all but printable ASCII,
  // cut after 80 bytes (then with the length).
  std::string Describe() const;

 private:
  DumpValue(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

// The canonical text of a number given as text (optional sign, digits, point, exponent);
// empty when the whole text is no number.
std::string CanonicalNumber(const std::string& text);
std::string CanonicalNumber(double value);
std::string CanonicalNumber(int64_t value);

// True when `target` holds the value of `source` (see the file comment). With a tolerance,
// two numbers also agree when they differ by at most that share of the larger one (for values
// that the two engines compute, such as sums of decimals, which SQLite adds as doubles).
bool SameValue(const DumpValue& source, const DumpValue& target, double tolerance = 0);

// A table or the result of a view.
struct DumpTable {
  std::string name;
  std::vector<std::string> columns;
  // The primary key's columns, by position in `columns`; empty for none.
  std::vector<size_t> key;
  // True when the rows come in an order of their own (a view that orders), which counts.
  bool ordered = false;
  std::vector<std::vector<DumpValue>> rows;
};

// Sorts the rows by their key columns, then by all columns, unless the table is ordered.
void SortRows(DumpTable& table);

struct DumpIndex {
  std::string table;
  std::string name;  // "PRIMARY" for the primary key
  bool primary = false;
  bool unique = false;
  std::vector<std::string> columns;  // "name", or "name DESC" for a descending column
};

struct DumpForeignKey {
  std::string table;
  std::string name;  // MariaDB's constraint name; empty on the SQLite side
  std::vector<std::string> columns;
  std::string referenced_table;
  std::vector<std::string> referenced_columns;
  std::string on_delete;  // the action words: "NO ACTION", "CASCADE", ...
  std::string on_update;
};

struct DatabaseDump {
  std::vector<DumpTable> tables;
  std::vector<DumpIndex> indexes;
  std::vector<DumpForeignKey> foreign_keys;
  std::vector<DumpTable> views;
};

// One line per table: its name and its columns in order; sorted.
std::vector<std::string> TableLines(const std::vector<DumpTable>& tables);
// One line per index ("customer: UNIQUE KEY email_k (email)") or foreign key
// ("order_line (sku) -> product (sku) ON DELETE RESTRICT ON UPDATE NO ACTION"); sorted.
std::vector<std::string> IndexLines(const std::vector<DumpIndex>& indexes);
std::vector<std::string> ForeignKeyLines(const std::vector<DumpForeignKey>& keys);

// The differences between the rows of `source` and `target`, one sentence each, at most
// `limit`; empty when every row and value agree. REQUIRES: both sorted (SortRows).
std::vector<std::string> CompareRows(const DumpTable& source, const DumpTable& target,
                                     double tolerance = 0, size_t limit = 10);

}  // namespace zel_e2e
