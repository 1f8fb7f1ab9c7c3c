#include "query/query_visit.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using Visit = std::tuple<const CZelQueryInfo*, ZelQueryWalk, ZelString>;

// The queries on the current thread's call chain, per walk; short, so searched linearly.
std::vector<Visit>& Visiting() {
  thread_local std::vector<Visit> visiting;
  return visiting;
}

}  // namespace

CZelQueryVisit::CZelQueryVisit(const CZelQueryInfo* query, ZelQueryWalk walk,
                               const ZelString& key) {
  auto& visiting = Visiting();
  Visit visit(query, walk, key);
  if (std::find(visiting.begin(), visiting.end(), visit) != visiting.end()) return;
  visiting.push_back(std::move(visit));
  entered_ = true;
}

CZelQueryVisit::~CZelQueryVisit() {
  if (entered_) Visiting().pop_back();
}
