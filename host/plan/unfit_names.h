// The target names that the script cannot hold: characters that the database info calls
// garbage are replaced, and names that MySQL takes as one are found.
#pragma once

#include <string>
#include <vector>

#include "host/plan/target_database.h"

// `name` with each character of the database's GarbageSymbols replaced by its GarbageReplace,
// as every target name is fitted; also for the names that have no info of their own (triggers,
// CHECK constraints).
ZelString FitName(const CZelDatabaseInfo& database, const ZelString& name);

// Replaces in every target name of the database's tables, fields, indexes, foreign keys and
// queries each character of the database's GarbageSymbols by its GarbageReplace, with a
// warning for each name changed. Two tables or views, two columns or two indexes of one
// table, or two foreign keys that end up with one name for MySQL (letter case folded as the
// server folds names, identifier_folding.h) are errors, returned as sentences.
std::vector<std::string> ReplaceUnfitNames(ZelTargetDatabase& target,
                                           std::vector<std::string>& warnings);
