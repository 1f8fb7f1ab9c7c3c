// The target of one conversion in the library's model: a MySQL database info holding, for
// each planned table, a MySQL table info with its field, index and foreign-key infos, and for
// each view a MySQL query info, all made through the library's class factory. Also the names
// that this target cannot take and the verdicts of the infos, as sentences for the user.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/plan/conversion_plan.h"
#include "mysqltypes/mysql_database_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_query_info.h"

struct ZelTargetOptions {
  std::string database;  // the MySQL database name
  std::string engine = "InnoDB";
  std::string charset = "utf8mb4";
};

// A statement written once every row is in, through the library's command: a CHECK constraint
// (ALTER TABLE ... ADD CONSTRAINT) or a trigger (CREATE TRIGGER), as its MySQL text, and the
// object it makes, for a sentence ("The trigger \"t\" of the table \"orders\"").
struct ZelAfterRowsStatement {
  ZelString sql;
  std::string what;
  ZelString name;                        // the constraint's or trigger's name
  const CZelTableInfo* table = nullptr;  // the table it belongs to
};

struct ZelTargetDatabase {
  std::unique_ptr<CZelMySQLPHPDatabaseInfo> database;
  // One per entry of ZelConversionPlan::tables, in the same order; owned by `database`.
  std::vector<CZelMySQLPHPTableInfo*> tables;
  // One per view of the plan, in the same order; owned by `database` until the caller takes
  // a query out of its list (then null here).
  std::vector<CZelMySQLPHPQueryInfo*> views;
  // IDs (GetID) of the foreign-key infos that are added after every table and its rows: they
  // refer to their own table or close a cycle of references.
  std::set<ZelString> deferred_keys;
  // The CHECK constraints and the triggers to write after the rows, in writing order.
  std::vector<ZelAfterRowsStatement> checks;
  std::vector<ZelAfterRowsStatement> triggers;
};

// Builds the target of `plan`: the database info named after `options.database` (garbage
// symbols and their replacement as the script connection's, AutoStructureUpdate on, so that a
// table that a later run finds new is converted too); a table info per planned table in plan
// order (engine and character set from `options`), each field from its mapped column, the
// primary key and the indexes, and the foreign keys named "<table>_ibfk_<n>" after the n-th
// foreign key of the SQLite table (cut to 64 characters, unique in the database); a query info
// per view, holding the view's SQL. Every info is linked to its owner.
ZelTargetDatabase BuildTargetDatabase(const ZelConversionPlan& plan,
                                      const ZelTargetOptions& options);
