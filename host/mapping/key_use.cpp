/*
 * Ranks one column by the strongest key it takes part in: a place in the primary key settles it at
 * once, otherwise indexes and foreign keys can only raise the result.
 */
#include "host/mapping/key_use.h"

#include <algorithm>

ZelKeyUse KeyUseOf(const ZelSourceTable& table, size_t column) {
  const ZelSourceColumn& c = table.columns[column];
  if (c.primary_key_position > 0) return ZelKeyUse::kPrimary;
  ZelKeyUse use = ZelKeyUse::kNone;
  for (const auto& index : table.indexes) {
    if (std::find(index.columns.begin(), index.columns.end(), c.name) == index.columns.end()) {
      continue;
    }
    bool unique = index.unique && !index.partial && !index.has_expressions;
    // std::max relies on the enumerators being declared from weakest to strongest.
    use = std::max(use, unique ? ZelKeyUse::kUnique : ZelKeyUse::kIndex);
  }
  for (const auto& key : table.foreign_keys) {
    if (std::find(key.columns.begin(), key.columns.end(), c.name) != key.columns.end()) {
      use = std::max(use, ZelKeyUse::kIndex);
    }
  }
  return use;
}
