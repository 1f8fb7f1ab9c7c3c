#include "host/plan/creation_order.h"

#include <cstddef>
#include <utility>

std::vector<ZelTablePlan> InCreationOrder(std::vector<ZelTablePlan> tables) {
  std::vector<bool> placed(tables.size(), false);
  std::vector<size_t> order;
  while (order.size() < tables.size()) {
    bool progress = false;
    for (size_t i = 0; i < tables.size() && !progress; ++i) {
      if (placed[i]) continue;
      bool ready = true;
      for (auto& fk : tables[i].foreign_keys) {
        if (fk.referenced_table == i) fk.deferred = true;
        if (!fk.deferred && !placed[fk.referenced_table]) ready = false;
      }
      if (ready) {
        placed[i] = true;
        order.push_back(i);
        progress = true;
      }
    }
    if (progress) continue;
    // A cycle: the first waiting table goes next, its references to waiting tables deferred.
    for (size_t i = 0; i < tables.size(); ++i) {
      if (placed[i]) continue;
      for (auto& fk : tables[i].foreign_keys) {
        if (!placed[fk.referenced_table]) fk.deferred = true;
      }
      break;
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
