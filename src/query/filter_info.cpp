#include "query/filter_info.h"

CZelFilterInfo::CZelFilterInfo(const CZelFilterInfo& other)
    : sql_query_(other.sql_query_), use_sql_query_(other.use_sql_query_) {
  Conditions.reserve(other.Conditions.size());
  for (const auto& condition : other.Conditions) Conditions.emplace_back(condition->Clone());
}

CZelFilterInfo::~CZelFilterInfo() = default;

void CZelFilterInfo::Serialize(CZelSerializer& serializer) const {
  serializer.WriteString(u"SQLQuery", sql_query_, 0);
  serializer.WriteInt(u"UseSQLQuery", use_sql_query_);
  int number = 1;
  for (const auto& condition : Conditions) {
    serializer.OpenSection(zel::Format(u"Condition%d", {number++}), 1);
    condition->Serialize(serializer);
    serializer.CloseSection();
  }
}

void CZelFilterInfo::UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) {
  RemoveAll();
  sql_query_ = serializer.ReadString(u"SQLQuery", u"", 0);
  use_sql_query_ = serializer.ReadInt(u"UseSQLQuery", 0);
  const DBTypes kind = GetDBType();
  for (const ZelString& name : serializer.GetSectionNames()) {
    std::unique_ptr<CZelFilterItemInfo> condition(factory.CreateFilterItemInfo(kind));
    if (condition == nullptr) continue;
    serializer.OpenSection(name, 0);
    condition->UnSerialize(serializer);
    serializer.CloseSection();
    Conditions.push_back(std::move(condition));
  }
}

void CZelFilterInfo::RemoveAll() { Conditions.clear(); }
ZelString CZelFilterInfo::GetSQLQuery() const { return sql_query_; }
void CZelFilterInfo::SetSQLQuery(const ZelString& sql) { sql_query_ = sql; }
int32_t CZelFilterInfo::GetUseSQLQuery() const { return use_sql_query_; }
void CZelFilterInfo::SetUseSQLQuery(int32_t use) { use_sql_query_ = use; }
