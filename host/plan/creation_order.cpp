#include "host/plan/creation_order.h"

#include <cstddef>
#include <functional>
#include <queue>
#include <utility>

std::vector<ZelTablePlan> InCreationOrder(std::vector<ZelTablePlan> tables) {
  // The table that goes next is always the first in source order whose keys wait for no table
  // (each key to a table not yet placed counts, unless deferred): a heap of the tables that
  // wait for none, and for each table the keys that wait for it, so that the order costs its
  // tables and keys once each.
  const size_t count = tables.size();
  std::vector<size_t> waiting(count, 0);
  std::vector<std::vector<std::pair<size_t, size_t>>> waited_for(count);  // table, key
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < tables[i].foreign_keys.size(); ++k) {
      ZelForeignKeyPlan& fk = tables[i].foreign_keys[k];
      if (fk.referenced_table == i) fk.deferred = true;
      if (fk.deferred) continue;
      ++waiting[i];
      waited_for[fk.referenced_table].emplace_back(i, k);
    }
  }
  std::priority_queue<size_t, std::vector<size_t>, std::greater<>> ready;
  for (size_t i = 0; i < count; ++i) {
    if (waiting[i] == 0) ready.push(i);
  }
  std::vector<bool> placed(count, false);
  std::vector<size_t> order;
  size_t first_waiting = 0;
  while (order.size() < count) {
    if (ready.empty()) {
      // A cycle: the first waiting table goes next, its references to waiting tables deferred.
      while (placed[first_waiting]) ++first_waiting;
      for (auto& fk : tables[first_waiting].foreign_keys) {
        if (!placed[fk.referenced_table] && !fk.deferred) {
          fk.deferred = true;
          --waiting[first_waiting];
        } else if (!placed[fk.referenced_table]) {
          fk.deferred = true;
        }
      }
      ready.push(first_waiting);
    }
    const size_t i = ready.top();
    ready.pop();
    placed[i] = true;
    order.push_back(i);
    for (const auto& [table, key] : waited_for[i]) {
      if (placed[table] || tables[table].foreign_keys[key].deferred) continue;
      if (--waiting[table] == 0) ready.push(table);
    }
  }
  std::vector<size_t> new_position(tables.size());
  std::vector<ZelTablePlan> ordered;
  for (size_t p = 0; p < order.size(); ++p) new_position[order[p]] = p;
  for (size_t p = 0; p < order.size(); ++p) {
    ordered.push_back(std::move(tables[order[p]]));
    for (auto& fk : ordered.back().foreign_keys) {
      fk.referenced_table = new_position[fk.referenced_table];
    }
  }
  return ordered;
}
