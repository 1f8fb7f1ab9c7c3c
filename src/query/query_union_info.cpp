/*
 * Creates, copies and destroys a united query entry here, where CZelQueryInfo is complete, as
 * cloning and deleting need.
 */
#include "query/query_union_info.h"

#include "query/query_info.h"

CZelQueryUnionInfo::CZelQueryUnionInfo() = default;

CZelQueryUnionInfo::CZelQueryUnionInfo(const CZelQueryUnionInfo& other)
    : Query(other.Query ? other.Query->Clone(0) : nullptr), Number(other.Number) {}

CZelQueryUnionInfo::~CZelQueryUnionInfo() = default;
