// From a SQLite column (declared type, affinity, what its values hold, its use in keys) to a
// MySQL column type that holds every value unchanged, with the default that can be carried,
// and the mapping of foreign-key actions onto what MySQL's InnoDB accepts. When a choice is
// uncertain the wider type wins; whatever is dropped or widened is said in a warning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/column_scan.h"
#include "host/sqlite_source.h"
#include "host/value_text.h"
#include "model/foreign_actions.h"

// SQLite's column affinity, from the declared type by SQLite's own rules.
enum class ZelAffinity { kInteger, kText, kBlob, kReal, kNumeric };
ZelAffinity AffinityOf(std::string_view declared_type);

// The strongest use of a column in a key or index of its table.
enum class ZelKeyUse { kNone, kIndex, kUnique, kPrimary };
// From the table's primary key, its indexes and foreign keys. A partial or expression index
// counts as a plain index (MySQL has neither, so uniqueness cannot be kept for it), and the
// columns of a foreign key as indexed (MySQL indexes them).
ZelKeyUse KeyUseOf(const ZelSourceTable& table, size_t column);

struct ZelMappingOptions {
  std::string charset = "utf8mb4";  // the character set of the tables
};

// Bytes per character of a MySQL character set (4 for unknown ones).
int BytesPerCharacter(std::string_view charset);

struct ZelMappedDefault {
  enum class Kind {
    kNone,              // no DEFAULT clause
    kNull,              // DEFAULT NULL
    kNumber,            // a bare number: `text` is its decimal text
    kText,              // a quoted value (string or date): `text` is the value, unquoted
    kCurrentTimestamp,  // DEFAULT CURRENT_TIMESTAMP
  };
  Kind kind = Kind::kNone;
  std::string text;
};

struct ZelMappedColumn {
  // The type in the parts of a MySQL column type: "DECIMAL", 10, 2, "UNSIGNED".
  std::string type_word;
  int length = 0;  // 0 when the type has none
  int scale = 0;
  std::string modifiers;  // for example "UNSIGNED" or "COLLATE utf8mb4_bin"
  ZelTargetKind kind = ZelTargetKind::kText;
  bool auto_increment = false;
  bool nullable = true;
  ZelMappedDefault default_value;
  ZelKeyUse key_use = ZelKeyUse::kNone;
  // Characters (bytes for binary types) that an index may cover of this column; 0 for all.
  int index_prefix = 0;
  // Bytes of the longest value when written as bytes: texts in UTF-8, numbers as their text.
  size_t value_bytes = 0;
  // The column holds NULL but is part of the primary key, which MySQL does not allow: the key
  // is to be written as a UNIQUE index.
  bool primary_key_refused = false;
  std::vector<std::string> warnings;  // one sentence each, naming table and column
  std::vector<std::string> errors;    // values that MySQL cannot hold: the table cannot be written

  // The type text: "VARCHAR(40) COLLATE utf8mb4_bin", "DECIMAL(10,2) UNSIGNED", "BIGINT".
  std::string TypeText() const;
};

// Maps column `column` of `table` given its scan. REQUIRES: column < table.columns.size().
ZelMappedColumn MapColumn(const ZelSourceTable& table, size_t column, const ZelColumnScan& scan,
                          ZelKeyUse key_use, const ZelMappingOptions& options);

// Maps every column (`scans` has one entry per column), then keeps the row within MySQL's
// limit of 65535 bytes by turning the widest unindexed VARCHAR or VARBINARY columns into
// TEXT or BLOB, with a warning.
std::vector<ZelMappedColumn> MapTable(const ZelSourceTable& table,
                                      const std::vector<ZelColumnScan>& scans,
                                      const ZelMappingOptions& options);

// Maps SQLite's action word onto what InnoDB accepts. SET NULL needs nullable columns, else it
// becomes NO ACTION; SET DEFAULT, which InnoDB refuses, becomes SET NULL where every column's
// default is NULL (the same effect) and NO ACTION otherwise. `what` names the foreign key in
// a warning ("The foreign key of the table \"q\" on (\"a\")").
ForeignActions MapForeignAction(std::string_view sqlite_word, std::string_view what,
                                  bool columns_nullable, bool defaults_null,
                                  std::vector<std::string>& warnings);

// Makes a referenced column and a referencing column agree as MySQL demands of a foreign key
// (the same integer size and sign, the same DECIMAL precision and scale, the same collation),
// by widening the narrower side. When one side is VARBINARY and the other VARCHAR, both become
// VARBINARY of one length that holds the values of both (their bytes), so that they compare
// byte by byte; a text default of the side made binary is dropped (binary columns carry none).
// Incompatible when that length is more than an index covers.
enum class ZelReconcile { kUnchanged, kChanged, kIncompatible };
ZelReconcile ReconcileForeignKeyTypes(ZelMappedColumn& referenced, ZelMappedColumn& referencing);

// An error sentence when MySQL cannot take `name` as the name of a table, column, index or view
// (`kind`, e.g. "column"; `owner` names the table, may be empty): empty, longer than 64
// characters, ending with a blank, or holding U+0000 or a character beyond U+FFFF. Empty when
// the name is fine.
std::string CheckMySQLName(std::string_view name, std::string_view kind, std::string_view owner);
