// The dependency order of a database's queries: which query reads which, and the sort that
// puts every query after the queries it reads.
#include <algorithm>
#include <vector>

#include "model/database_info.h"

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

void CZelDatabaseInfo::SortQueryInfos() {
  const size_t count = Queries.size();
  if (count < 2) return;
  // Who reads whom, by position in the list as it stands now.
  std::vector<std::vector<char>> reads(count, std::vector<char>(count, 0));
  for (size_t i = 0; i < count; ++i)
    for (size_t j = 0; j < count; ++j)
      if (i != j) reads[i][j] = QueryDependsOn(*Queries[i], *Queries[j]) ? 1 : 0;
  // Queries that reach each other lie on one cycle; no order can satisfy their mutual
  // reading, so it is not followed (else the swapping below would never end). Reading
  // across cycles is still followed; what remains has no cycle, so the sort ends.
  std::vector<std::vector<char>> reach = reads;
  for (size_t k = 0; k < count; ++k)
    for (size_t i = 0; i < count; ++i)
      if (reach[i][k] != 0)
        for (size_t j = 0; j < count; ++j)
          if (reach[k][j] != 0) reach[i][j] = 1;
  auto depends = [&](size_t a, size_t b) {
    return reads[a][b] != 0 && !(reach[a][b] != 0 && reach[b][a] != 0);
  };

  // order[p]: original position of the query now at position p.
  std::vector<size_t> order(count);
  for (size_t p = 0; p < count; ++p) order[p] = p;
  for (size_t p = 0; p < count; ++p) {
    size_t q = p + 1;
    while (q < count) {
      if (depends(order[p], order[q])) {
        std::swap(order[p], order[q]);
        q = p + 1;
      } else {
        ++q;
      }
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
