// SQLite triggers in MySQL's trigger syntax, and the triggers of a conversion's target: each one
// whose body MySQL expresses faithfully becomes one CREATE TRIGGER statement, written once every
// row is in (before, it would fire during the load); each one left out is named in a warning.
#pragma once

#include <string>
#include <vector>

#include "host/mapping/server_floor.h"
#include "host/plan/conversion_plan.h"
#include "host/plan/target_database.h"
#include "host/source/source_rules.h"
#include "host/source/sqlite_source.h"
#include "model/database_info.h"
#include "model/table_info.h"

// A table that a trigger may be defined on or change: its description on the source and its
// info on the target (written, with its target names final).
struct ZelTriggerTable {
  const ZelSourceTable* source = nullptr;
  const CZelTableInfo* target = nullptr;
};

// A table that a trigger's statement changes, and how ("INSERT", "UPDATE" or "DELETE").
struct ZelTriggerChange {
  std::string table;  // source name
  std::string event;
};

// One SQLite trigger in MySQL's form.
struct ZelMySQLTrigger {
  std::string table;   // source name of the table it is defined on
  std::string timing;  // "BEFORE" or "AFTER"
  std::string event;   // "INSERT", "UPDATE" or "DELETE"
  // "BEGIN ... END": its statements, under IF ... END IF for a WHEN clause; RAISE(ABORT, 'm')
  // as SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'm'.
  ZelString body;
  std::vector<ZelTriggerChange> changes;  // one per statement that changes a table
};

// Reads the CREATE TRIGGER text `sql` (UTF-8, as SQLite stores it) of a trigger defined on one
// of `tables`, whose statements may change the others. Its statements may be INSERT ... VALUES,
// UPDATE ... SET ... WHERE, DELETE ... WHERE and SELECT RAISE(ABORT, 'message') with a WHERE or
// in CASE WHEN ... THEN; their expressions are read by the view reader's rules, with the SQLite
// collations of the tables' columns, NEW. and OLD. naming the trigger's row, names without a table
// naming the changed table's columns as SQLite binds them. Refused, with a sentence in `error`:
// INSTEAD OF (on views) and UPDATE OF column lists, which MySQL lacks; RAISE(IGNORE), RAISE(FAIL)
// and RAISE(ROLLBACK), whose effects MySQL's SIGNAL does not have; a statement that changes the
// trigger's own table (MySQL refuses it) or a table not among `tables`; NEW of the INTEGER PRIMARY
// KEY in a BEFORE INSERT trigger (-1 in SQLite, 0 in MySQL, where the row gives no key); an UPDATE
// whose assignment reads a column that an earlier one of it sets (MySQL reads the new value, SQLite
// the old); INSERT OR, UPDATE OR, upserts, UPDATE FROM, ORDER BY and LIMIT in a statement, other
// SELECT statements, and whatever the view reader refuses.
bool ReadTriggerSql(const std::string& sql, const std::vector<ZelTriggerTable>& tables,
                    const CZelDatabaseInfo& target, ZelMySQLTrigger& out, std::string& error);

// Fills target.triggers with the CREATE TRIGGER statements of `triggers` (the source's, in
// creation order) that are defined on written tables and that ReadTriggerSql takes, named as
// SQLite names them (fitted as every target name is). They are written newest first, so that
// MySQL, which fires the triggers of one table, time and event in the order they were made,
// fires them in SQLite's order (the newest first). Left out, each with a warning naming it: the
// triggers of a table or view of the target that is not written (of tables and views that the
// conversion does not take at all, without one); what ReadTriggerSql refuses; a name that MySQL
// does not take or that another trigger has; a trigger whose statements change, through other
// triggers, a table that the statement setting it off already uses (MySQL refuses that); and,
// when the servers planned for (`floor`) take one trigger per table, time and event, every one
// but the first. A trigger written on a table whose
// rows a foreign key's action changes (ON DELETE CASCADE for a DELETE trigger, and the like) is
// named in a warning: MySQL does not fire triggers for those changes.
void ReadTargetTriggers(ZelTargetDatabase& target, const ZelConversionPlan& plan,
                        const std::vector<ZelSourceTrigger>& triggers, const ZelServerFloor& floor,
                        std::vector<std::string>& warnings);
