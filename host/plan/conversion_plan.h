// The plan of one conversion, made from the SQLite database before anything is written: the
// tables to convert in an order in which each comes after the tables it refers to, each with
// its mapped columns, the indexes and foreign keys MySQL will take, and every warning and
// error. The writer of the script then only walks the plan.
#pragma once

#include <string>
#include <vector>

#include "host/mapping/mapped_column.h"
#include "host/source/sqlite_source.h"
#include "model/foreign_actions.h"

struct ZelIndexPlan {
  std::string name;
  std::vector<std::string> columns;
  std::vector<bool> descending;  // one flag per column
  bool unique = false;
  // Characters (bytes for binary columns) of each column that this index covers, 0 for all;
  // set by FitIndexes (index_fit.h). MySQL takes prefixes of one column per index, so each
  // index has its own.
  std::vector<int> prefixes = {};
};

struct ZelForeignKeyPlan {
  size_t source_index = 0;      // in the table's source.foreign_keys
  size_t referenced_table = 0;  // index in ZelConversionPlan::tables
  ForeignActions on_update = faNoAction;
  ForeignActions on_delete = faNoAction;
  // Added after every table and its rows are written: the key refers to its own table or
  // closes a cycle of references, so its rows cannot all come after the rows they refer to.
  bool deferred = false;
};

struct ZelTablePlan {
  ZelSourceTable source;
  std::vector<ZelMappedColumn> columns;  // one per source column
  // The primary key comes from the columns' primary_key_position; false when the table has
  // none or MySQL refuses it (it holds NULL), in which case `indexes` has a unique one instead.
  bool primary_key = false;
  // The prefixes of the primary key's columns, as ZelIndexPlan::prefixes.
  std::vector<int> primary_key_prefixes;
  std::vector<ZelIndexPlan> indexes;
  std::vector<ZelForeignKeyPlan> foreign_keys;
  int64_t rows = 0;
  // The AUTO_INCREMENT counter set after the rows, so that numbering continues where SQLite's
  // AUTOINCREMENT sequence stands (ids of deleted rows are not given out again); 0 for none.
  int64_t next_auto_increment = 0;
};

struct ZelPlanOptions {
  std::vector<std::string> tables;  // only these, by exact name; empty for all
  bool views = true;
  ZelMappingOptions mapping;
  // Threads that scan the rows, each with a connection of the source (the source itself and
  // its readers): at most 1 + ReaderCount() of them are used. The plan is the same for any
  // number.
  int threads = 1;
};

struct ZelConversionPlan {
  std::vector<ZelTablePlan> tables;  // in creation order
  std::vector<ZelSourceView> views;
  std::vector<std::string> warnings;  // in the order found
  std::vector<std::string> errors;    // when not empty, nothing may be written
};

// Reads the description of the database, scans every selected table once and makes the plan.
// Problems of the data (values MySQL cannot hold, names it does not take, tables given that
// do not exist) are in `errors`. Throws CZelHostError when the database cannot be read.
ZelConversionPlan PlanConversion(CZelSQLiteSource& source, const ZelPlanOptions& options);
