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
// by widening the narrower side. When one side is VARBINARY and the other VARCHAR, both become
// VARBINARY of one length that holds the values of both (their bytes), so that they compare
// byte by byte; a text default of the side made binary is dropped (binary columns carry none).
// Incompatible when that length is more than an index covers.
enum class ZelReconcile { kUnchanged, kChanged, kIncompatible };
ZelReconcile ReconcileForeignKeyTypes(ZelMappedColumn& referenced, ZelMappedColumn& referencing);
