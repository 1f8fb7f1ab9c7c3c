// The foreign keys of a conversion's plan: the columns whose values the scan gathers to check
// them, each key checked against the referenced table and the rows (written only when MySQL
// will take it with the data as it is) and its actions mapped, both sides of each key given one
// type, and the keys left out whose columns an index covers in part or whose index InnoDB would
// refuse. A key of one column whose values are all integers is checked by the sets of values
// that the scan collects (integer_set.h); any other by SQL.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/mapping/mapped_column.h"
#include "host/plan/conversion_plan.h"
#include "host/source/integer_set.h"
#include "host/source/sqlite_source.h"
#include "host/source/table_scans.h"

// The sets of the values of a table's columns that the scan gathered, one entry per column.
using ZelColumnValueSets = std::vector<std::optional<CZelIntegerSet>>;

// The names of the primary key's columns of `table`, in key order.
std::vector<std::string> PrimaryKeyNames(const ZelSourceTable& table);

// One scan request per table of `tables`, in the same order, gathering the values of the
// columns that the check of a one-column foreign key reads: the key's column and the one it
// refers to (the referenced table's primary key when the key names no column). Where every
// value of both is an integer, the sets of their values tell whether some row refers to nothing
// without a query. The requests point into `tables`.
std::vector<ZelScanRequest> ForeignKeyScanRequests(const std::vector<ZelSourceTable>& tables);

// Plans the foreign keys of `tables` (every table mapped, in source order; `value_sets` one
// entry per table, as the scan gave them): each key that MySQL takes with the data as it is
// gets a ZelForeignKeyPlan with its actions mapped; a key written without a column list gets
// the referenced table's primary key as its columns. Every key left out is named in a warning
// appended to `warnings`: it refers to a table not converted (`all_names` are the names of all
// tables of the database, which tell one not converted from one that does not exist), to
// columns the table lacks or that no key or index begins with, joins columns too long for a
// whole index, cannot be checked in SQLite, or rows refer to nothing. Throws CZelSQLiteError
// when the database cannot be read.
void PlanForeignKeys(CZelSQLiteSource& source, std::vector<ZelTablePlan>& tables,
                     const std::vector<ZelColumnValueSets>& value_sets,
                     const std::vector<std::string>& all_names, std::vector<std::string>& warnings);

// Gives both sides of every planned foreign key one type (ReconcileForeignKeyTypes), until no
// widening widens another, with a warning for each column whose kind of type, collation or
// default changes; a key whose columns cannot get one type that MySQL indexes whole is left
// out with a warning. A key whose change would give a column back a type it had (two keys of
// one column to columns of two kinds, which would retype it in turn for ever) is left out with
// a warning naming the table it refers to and both types, its changes undone; so is any key that
// still changes a type after a bound of rounds (four per key), so the rounds always end.
void UnifyForeignKeyTypes(std::vector<ZelTablePlan>& tables, const ZelMappingOptions& mapping,
                          std::vector<std::string>& warnings);

// Leaves out, with a warning, each planned foreign key to columns that no index of the
// referenced table covers whole, or whose own index would pass InnoDB's limits even with its
// columns made narrower (FitForeignKeyIndex, which makes them so where that is enough; where the
// table's own indexes cover its columns in part, the server makes that index). REQUIRES:
// FitIndexes has fitted the indexes of every table.
void FitForeignKeys(std::vector<ZelTablePlan>& tables, const ZelMappingOptions& mapping,
                    std::vector<std::string>& warnings);
