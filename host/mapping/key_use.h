// How a column takes part in the keys of its table, which decides whether MySQL must index it
// and whether its values must stay distinct.
#pragma once

#include <cstddef>

#include "host/source/sqlite_source.h"

// The strongest use of a column in a key or index of its table.
enum class ZelKeyUse { kNone, kIndex, kUnique, kPrimary };
// From the table's primary key, its indexes and foreign keys. A partial or expression index
// counts as a plain index (MySQL has neither, so uniqueness cannot be kept for it), and the
// columns of a foreign key as indexed (MySQL indexes them).
ZelKeyUse KeyUseOf(const ZelSourceTable& table, size_t column);
