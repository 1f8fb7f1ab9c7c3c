// Tracks, per thread, the queries that each kind of walk (lookup, resolution, check, ...) is
// visiting right now, so that walks through queries that read each other in a cycle end: a
// query met again by the same walk (and, for lookups, with the same question) answers as if
// it held nothing.
#pragma once

#include <cstdint>

#include "platform/text.h"

class CZelQueryInfo;

// The walks through queries that guard themselves.
enum class ZelQueryWalk : int32_t {
  kFindField,
  kFieldBySrcName,
  kResolve,
  kCheck,
  kUpdateSourceIDs,
  kPropagate,
  kNamedQuery,
};

// Marks `query` as visited by `walk` with the question `key` (for lookups, the names sought;
// empty for walks that visit a query once) for the guard's lifetime. Scoped: guards nest in
// call order on one thread and must be destroyed in reverse order (automatic variables).
class CZelQueryVisit {
 public:
  CZelQueryVisit(const CZelQueryInfo* query, ZelQueryWalk walk, const ZelString& key = {});
  CZelQueryVisit(const CZelQueryVisit&) = delete;
  CZelQueryVisit& operator=(const CZelQueryVisit&) = delete;
  ~CZelQueryVisit();

  // False when the query was already being visited by this walk with this key on this
  // thread: the caller then treats it as holding nothing.
  bool Entered() const { return entered_; }

 private:
  bool entered_ = false;
};
