// A SQLite column mapped onto MySQL: the column type in its parts, the default that can be
// carried, its use in keys, the size of its longest value, and what the mapping warns of.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/mapping/key_use.h"
#include "host/mapping/server_floor.h"
#include "host/source/value_text.h"

struct ZelMappingOptions {
  std::string charset = "utf8mb4";  // the character set of the tables
  ZelServerFloor server_floor;      // the oldest servers planned for (--min-server)
};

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
  // The length the column is declared with, in characters (bytes for binary types; a text
  // column written as binary counts the bytes of its characters), 0 for none: a key that holds
  // its columns whole may make the column narrower, and then says by how much.
  int declared_length = 0;
  // A text column of no declared length in a plain index, with a default: a VARCHAR (MySQL
  // takes no default on TEXT columns) as wide as the rest of the row leaves (MapTable).
  bool widest_in_row = false;
  // Bytes of the longest value when written as bytes: texts in UTF-8, numbers as their text.
  size_t value_bytes = 0;
  // Characters of the longest value when written as text (numbers as their text), and the
  // storage classes among the values: they tell whether MySQL may take two values as one that
  // SQLite keeps apart (a number written as text and that text).
  size_t value_chars = 0;
  bool holds_numbers = false;
  bool holds_texts = false;
  bool holds_blobs = false;
  // The column holds NULL but is part of the primary key, which MySQL does not allow: the key
  // is to be written as a UNIQUE index.
  bool primary_key_refused = false;
  std::vector<std::string> warnings;  // one sentence each, naming table and column
  std::vector<std::string> errors;    // values that MySQL cannot hold: the table cannot be written

  // The type text: "VARCHAR(40) COLLATE utf8mb4_bin", "DECIMAL(10,2) UNSIGNED", "BIGINT".
  std::string TypeText() const;
};
