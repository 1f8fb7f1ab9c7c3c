/*
 * Carries the part of a row filter that does not depend on the database: the owned conditions and
 * the SQL text with its flag, with their copying, saving and loading. Loading asks the derived
 * class for its database kind, the factory makes a condition for that kind, and the condition then
 * reads its own section.
 */
#include "query/filter_info.h"

#include "model/serialized_list.h"

CZelFilterInfo::CZelFilterInfo(const CZelFilterInfo& other)
    : sql_query_(other.sql_query_), use_sql_query_(other.use_sql_query_) {
  Conditions.reserve(other.Conditions.size());
  // Clone keeps the class of each condition, which the abstract base could not copy by itself; the
  // vector takes ownership of the new object.
  for (const auto& condition : other.Conditions) Conditions.emplace_back(condition->Clone());
}

CZelFilterInfo::~CZelFilterInfo() = default;

void CZelFilterInfo::Serialize(CZelSerializer& serializer) const {
  serializer.WriteString(u"SQLQuery", sql_query_, 0);
  serializer.WriteInt(u"UseSQLQuery", use_sql_query_);
  zel::SaveSectionList(serializer, Conditions, u"Condition%d");
}

void CZelFilterInfo::UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) {
  RemoveAll();
  sql_query_ = serializer.ReadString(u"SQLQuery", u"", 0);
  use_sql_query_ = serializer.ReadInt(u"UseSQLQuery", 0);
  const DBTypes kind = GetDBType();
  zel::LoadSectionList(
      serializer, Conditions, [&] { return factory.CreateFilterItemInfo(kind); },
      [&serializer](CZelFilterItemInfo& condition) { condition.UnSerialize(serializer); });
}

void CZelFilterInfo::RemoveAll() { Conditions.clear(); }
ZelString CZelFilterInfo::GetSQLQuery() const { return sql_query_; }
void CZelFilterInfo::SetSQLQuery(const ZelString& sql) { sql_query_ = sql; }
int32_t CZelFilterInfo::GetUseSQLQuery() const { return use_sql_query_; }
void CZelFilterInfo::SetUseSQLQuery(int32_t use) { use_sql_query_ = use; }
