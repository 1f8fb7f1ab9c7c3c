// Names that the target holds otherwise than the source: the library's infos drop blanks,
// tabs and line breaks at both ends of a name, so " name" arrives as "name". Each such name is
// said, so that nothing is renamed without a word.
#pragma once

#include <string>
#include <vector>

#include "host/plan/target_database.h"

// A warning for each table, column, index and view of `target` (as BuildTargetDatabase made
// it, before any project renames) whose name differs from its source name.
void WarnChangedNames(const ZelTargetDatabase& target, std::vector<std::string>& warnings);
