// One united query of a query info: the query (owned) and a number for other targets'
// builders.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/text.h"

class CZelQueryInfo;

class CZelQueryUnionInfo {
 public:
  CZelQueryUnionInfo();
  // Copies the number and gives the copy a Clone(0) of the query (none if there is none);
  // the text is not copied.
  CZelQueryUnionInfo(const CZelQueryUnionInfo& other);
  CZelQueryUnionInfo& operator=(const CZelQueryUnionInfo& other) = delete;
  // Deletes the query.
  ~CZelQueryUnionInfo();

  // The united query, owned; may be null.
  std::unique_ptr<CZelQueryInfo> Query;
  // Meaning lies with the builders of other targets; copied.
  int32_t Number = 0;
  // Not copied.
  ZelString Text;
};
