// The dependency order of a database's queries: which query reads which, and the sort that
// puts every query after the queries it reads.
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/database_info.h"
#include "model/strong_components.h"

namespace {

// Whether `query` reads the query of ID `id`, directly or through its sub-query items.
// `visited` holds the queries already searched, so that cyclic input ends.
bool ReadsQuery(const CZelQueryInfo& query, const ZelString& id,
                std::vector<const CZelQueryInfo*>& visited) {
  if (query.SourceIDs.empty()) return false;
  if (std::find(visited.begin(), visited.end(), &query) != visited.end()) return false;
  visited.push_back(&query);
  for (const auto& entry : query.SourceIDs)
    if (zel::EqualsNoCase(entry.second, id)) return true;
  for (const auto& item : query.SubQueryItems) {
    const auto* sub = dynamic_cast<const SelectItemSubQuery*>(item.get());
    if (sub != nullptr && sub->GetQuery() != nullptr && ReadsQuery(*sub->GetQuery(), id, visited))
      return true;
  }
  return false;
}

}  // namespace

namespace {

// The IDs (upper case) that ReadsQuery finds in `query`: its SourceIDs and, while it reads
// anything, those of the queries of its sub-query items, searched the same way.
void ReadIDs(const CZelQueryInfo& query, std::vector<const CZelQueryInfo*>& visited,
             std::vector<ZelString>& ids) {
  std::vector<const CZelQueryInfo*> pending{&query};
  while (!pending.empty()) {
    const CZelQueryInfo* next = pending.back();
    pending.pop_back();
    if (next->SourceIDs.empty()) continue;
    if (std::find(visited.begin(), visited.end(), next) != visited.end()) continue;
    visited.push_back(next);
    for (const auto& entry : next->SourceIDs) ids.push_back(zel::ToUpper(entry.second));
    for (auto item = next->SubQueryItems.rbegin(); item != next->SubQueryItems.rend(); ++item) {
      const auto* sub = dynamic_cast<const SelectItemSubQuery*>(item->get());
      if (sub != nullptr && sub->GetQuery() != nullptr) pending.push_back(sub->GetQuery());
    }
  }
}

}  // namespace

void CZelDatabaseInfo::SortQueryInfos() {
  const size_t count = Queries.size();
  if (count < 2) return;
  // Who reads whom (QueryDependsOn), by position in the list as it stands now.
  std::unordered_map<ZelString, std::vector<size_t>> by_id;
  for (size_t i = 0; i < count; ++i) by_id[zel::ToUpper(Queries[i]->GetID())].push_back(i);
  std::vector<std::vector<size_t>> reads(count);
  for (size_t i = 0; i < count; ++i) {
    std::vector<const CZelQueryInfo*> visited;
    std::vector<ZelString> ids;
    ReadIDs(*Queries[i], visited, ids);
    for (const ZelString& id : ids) {
      auto found = by_id.find(id);
      if (found == by_id.end()) continue;
      for (size_t j : found->second) {
        if (j != i) reads[i].push_back(j);
      }
    }
    std::sort(reads[i].begin(), reads[i].end());
    reads[i].erase(std::unique(reads[i].begin(), reads[i].end()), reads[i].end());
  }
  // Queries that reach each other lie on one cycle; no order can satisfy their mutual
  // reading, so it is not followed (else the swapping below would never end). Reading
  // across cycles is still followed; what remains has no cycle, so the sort ends.
  const std::vector<size_t> component = zel::StronglyConnectedComponents(reads);
  std::vector<std::vector<size_t>> depends(count);
  for (size_t i = 0; i < count; ++i) {
    for (size_t j : reads[i]) {
      if (component[i] != component[j]) depends[i].push_back(j);
    }
  }

  // order[p]: original position of the query now at position p; at[i]: the position of the
  // query at original position i. At each position, the query there is swapped with the
  // first one after it that it reads, until it reads none after it: the first after it is the
  // one of least position among those it reads.
  std::vector<size_t> order(count), at(count);
  for (size_t p = 0; p < count; ++p) order[p] = at[p] = p;
  for (size_t p = 0; p < count; ++p) {
    while (true) {
      size_t first = count;
      for (size_t read : depends[order[p]]) {
        if (at[read] > p) first = std::min(first, at[read]);
      }
      if (first == count) break;
      std::swap(order[p], order[first]);
      at[order[p]] = p;
      at[order[first]] = first;
    }
  }

  std::vector<std::unique_ptr<CZelQueryInfo>> sorted;
  sorted.reserve(count);
  for (size_t p = 0; p < count; ++p) sorted.push_back(std::move(Queries[order[p]]));
  Queries = std::move(sorted);
}

bool CZelDatabaseInfo::QueryDependsOn(const CZelQueryInfo& a, const CZelQueryInfo& b) const {
  std::vector<const CZelQueryInfo*> visited;
  return ReadsQuery(a, b.GetID(), visited);
}
