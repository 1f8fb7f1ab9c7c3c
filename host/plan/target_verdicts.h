// The library's verdicts on the target's infos (GetCorrect), as sentences for the user.
#pragma once

#include <string>
#include <vector>

#include "host/plan/target_database.h"
#include "model/db_types.h"

// The verdicts (GetCorrect) of every selected table, field, index and foreign key of the
// target: errors are returned as sentences naming the object, warnings are appended to
// `warnings`. A foreign key on its own table or in a cycle of references is fine here: such
// keys are added after all rows. An index whose key clause moves an AUTO_INCREMENT column to its
// front (no index of the table begins with it) is a warning too.
std::vector<std::string> JudgeTarget(const ZelTargetDatabase& target,
                                     std::vector<std::string>& warnings);

// A sentence for a verdict (`verdict` is not teCorrect) of the object that `what` names
// ("The column \"a\" of the table \"t\"").
std::string DescribeVerdict(ZelTypeErrors verdict, const std::string& what);
