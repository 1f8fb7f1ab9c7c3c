// What a SQLite foreign key becomes for InnoDB: its actions mapped onto those InnoDB takes, and
// the types of both sides made to agree as MySQL demands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/mapping/mapped_column.h"
#include "model/foreign_actions.h"

// Maps SQLite's action word onto what InnoDB accepts. SET NULL needs nullable columns, else it
// becomes NO ACTION; SET DEFAULT, which InnoDB refuses, becomes SET NULL where every column's
// default is NULL (the same effect) and NO ACTION otherwise. `what` names the foreign key in
// a warning ("The foreign key of the table \"q\" on (\"a\")").
ForeignActions MapForeignAction(std::string_view sqlite_word, std::string_view what,
                                bool columns_nullable, bool defaults_null,
                                std::vector<std::string>& warnings);

// Makes a referenced column and a referencing column agree as MySQL demands of a foreign key
// (the same integer size and sign, the same DECIMAL precision and scale, the same collation),
// by widening: integers of different sizes to the wider one, DECIMALs to one that holds both,
// an integer and a DECIMAL to a DECIMAL; the binary collation of either side wins over a case-
// insensitive one. When one side is VARBINARY and the other VARCHAR, both become VARBINARY of
// one length that holds the values of both (their bytes), so that they compare byte by byte.
// Any other pair of kinds (a number and a text, a date and a text, a DOUBLE and an integer): the
// referencing column takes the referenced column's type, which holds its values, since each of
// them equals a referenced value (a key with rows that refer to nothing is not written). A
// default of the side that changed kind is dropped (binary columns carry none; others would
// change meaning). Incompatible when a side is a TEXT or BLOB, or a length is more than an
// index column takes whole on the oldest servers of `options` (server_floor.h).
enum class ZelReconcile { kUnchanged, kChanged, kIncompatible };
ZelReconcile ReconcileForeignKeyTypes(ZelMappedColumn& referenced, ZelMappedColumn& referencing,
                                      const ZelMappingOptions& options);
