#include "query/query_visit.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Visit = std::pair<const CZelQueryInfo*, ZelQueryWalk>;

// The queries on the current thread's call chain, per walk; short, so searched linearly.
std::vector<Visit>& Visiting() {
  thread_local std::vector<Visit> visiting;
  return visiting;
}

}  // namespace

CZelQueryVisit::CZelQueryVisit(const CZelQueryInfo* query, ZelQueryWalk walk) {
  auto& visiting = Visiting();
  const Visit visit(query, walk);
  if (std::find(visiting.begin(), visiting.end(), visit) != visiting.end()) return;
  visiting.push_back(visit);
  entered_ = true;
}

CZelQueryVisit::~CZelQueryVisit() {
  if (entered_) Visiting().pop_back();
}
