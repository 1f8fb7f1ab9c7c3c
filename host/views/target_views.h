// The views of a conversion's target: their SQLite SQL read into the query infos, and those
// left out that MySQL could not create. Each view left out is named in a warning.
#pragma once

#include <string>
#include <vector>

#include "host/plan/target_database.h"
#include "model/database_info.h"

// Reads the views' SQL into their query infos, with SQLite's collations of the columns of
// `plan`'s tables. A view that the reader cannot take is left out (deselected) with a warning
// appended to `warnings`. The views are read twice, the second time in the order in which
// each comes after the views it reads, as the reader wants it.
void ReadTargetViews(ZelTargetDatabase& target, const ZelConversionPlan& plan,
                     std::vector<std::string>& warnings);

// Leaves out every selected view that reads what is not written, until the rest read only
// what is; each is named in a warning appended to `warnings`.
void LeaveOutUnfitViews(CZelDatabaseInfo& database, std::vector<std::string>& warnings);
