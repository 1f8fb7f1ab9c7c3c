// The target names that the script cannot hold: characters that the database info calls
// garbage are replaced, and names that MySQL takes as one are found.
#pragma once

#include <string>
#include <vector>

#include "host/plan/target_database.h"

// Replaces in every target name of the database's tables, fields, indexes, foreign keys and
// queries each character of the database's GarbageSymbols by its GarbageReplace, with a
// warning for each name changed. Two tables, two views, two columns or two indexes of one
// table, or two foreign keys that end up with one name (letter case ignored) are errors,
// returned as sentences.
std::vector<std::string> ReplaceUnfitNames(ZelTargetDatabase& target,
                                           std::vector<std::string>& warnings);
