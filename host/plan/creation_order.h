// The order in which a conversion creates its tables: each after the tables it refers to,
// else in source order. A foreign key to its own table, or one that closes a cycle of
// references, is deferred: added after every table and its rows.
#pragma once

#include <vector>

#include "host/plan/conversion_plan.h"

// `tables` (in source order, each ZelForeignKeyPlan::referenced_table an index into it) in
// creation order, the referenced tables renumbered to their new places and the deferred keys
// marked. Where references close a cycle, the first waiting table goes next, its keys to the
// tables still waiting deferred.
std::vector<ZelTablePlan> InCreationOrder(std::vector<ZelTablePlan> tables);
