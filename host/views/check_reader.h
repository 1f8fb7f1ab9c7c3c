// The CHECK constraints of SQLite tables, and those of a conversion's target that MySQL can
// hold: read from the CREATE TABLE text, their expressions written for MySQL by the view
// reader's rules, each added after the rows when every row of the table passes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/mapping/server_floor.h"
#include "host/plan/conversion_plan.h"
#include "host/plan/target_database.h"
#include "host/source/sqlite_source.h"
#include "host/views/sql_tokenizer.h"

// One CHECK constraint as written.
struct ZelSqlCheck {
  std::string name;        // after CONSTRAINT; empty when it has none
  std::string column;      // the column it is declared with; empty for a table constraint
  std::string expression;  // the text between its parentheses, as written
};

// The CHECK constraints of `create_table` (CREATE TABLE text as SQLite stores it), column and
// table constraints in the order written. Throws CZelSqlReadError when the text cannot be
// followed (as the tokenizer refuses it, or its parentheses do not close).
std::vector<ZelSqlCheck> ParseTableChecks(std::string_view create_table);

// Fills target.checks with the CHECK constraints of the written tables that MySQL can hold:
// ALTER TABLE `t` ADD CONSTRAINT `name` CHECK (...), one statement each. Unnamed ones are named
// "<table>_chk_<n>" as MySQL names them, numbered from 1 over those of the table that are written
// (skipping a name another constraint has); a name that another CHECK of the database (or a
// foreign key of the table) has, or that MySQL does not take, gives way to such a name, with a
// warning. A constraint is left out, with a warning naming it,
// when the view reader cannot write its expression for MySQL, when MySQL refuses it (a column
// with AUTO_INCREMENT, or one that a foreign key's action changes, on a MySQL planned for), or
// when a row of the table breaks it in SQLite. Once any is written on servers planned for that
// ignore CHECKs (`floor`), one warning says so.
void ReadTargetChecks(ZelTargetDatabase& target, const ZelConversionPlan& plan,
                      CZelSQLiteSource& source, const ZelServerFloor& floor,
                      std::vector<std::string>& warnings);
