// Small concrete filter classes for testing the filter bases, of the test database kind.
#pragma once

#include "data/variant.h"
#include "query/filter_info.h"
#include "query/filter_item_info.h"

namespace zel_test {

// Has the same value as kTestKind, the kind of the test infos, so one number selects both the
// infos and their filters.
inline constexpr DBTypes kTestFilterKind = 7;

class TestFilterItemInfo : public CZelFilterItemInfo {
 public:
  TestFilterItemInfo() = default;
  TestFilterItemInfo(const ZelString& field_id, int32_t condition, const CZelVariant& value,
                     int32_t condition_add)
      : CZelFilterItemInfo(field_id, condition, value, condition_add) {}
  TestFilterItemInfo(const TestFilterItemInfo& other) = default;

  // Joins field and value as they are, so field a with value 1 gives "a=1". The condition codes
  // are not looked at, and nothing is quoted.
  ZelString BuildConditionSQL() const override {
    return GetFieldID() + u"=" + GetValue().GetWString();
  }
  TestFilterItemInfo* Clone() const override { return new TestFilterItemInfo(*this); }
};

class TestFilterInfo : public CZelFilterInfo {
 public:
  TestFilterInfo() = default;
  TestFilterInfo(const TestFilterInfo& other) = default;

  // Appends a condition on the field of that source name with a text value.
  TestFilterItemInfo* AddCondition(const ZelString& field_id, const ZelString& value) {
    // The codes 1 and 2 are fixed, as the text built here does not depend on them. Conditions owns
    // the item; the returned pointer is borrowed.
    auto* item = new TestFilterItemInfo(field_id, 1, CZelVariant(value, dtString), 2);
    Conditions.emplace_back(item);
    return item;
  }

  DBTypes GetDBType() const override { return kTestFilterKind; }
  ZelString BuildFilterSQL() const override {
    // The stored SQL text wins only when its use is switched on. Otherwise the conditions are
    // joined, as in "a=1 AND b=2", and a filter without any gives an empty text.
    if (GetUseSQLQuery() != 0) return GetSQLQuery();
    ZelString text;
    for (const auto& condition : Conditions) {
      if (!text.empty()) text += u" AND ";
      text += condition->BuildConditionSQL();
    }
    return text;
  }
  TestFilterInfo* Clone() const override { return new TestFilterInfo(*this); }
};

}  // namespace zel_test
