/*
 * Stores one filter condition and moves it to and from a serializer under matching keys. Each
 * constructor allocates the variant, and later changes assign into it instead of replacing it. The
 * methods therefore dereference it without a null check.
 */
#include "query/filter_item_info.h"

#include "data/variant.h"

CZelFilterItemInfo::CZelFilterItemInfo() : value_(std::make_unique<CZelVariant>()) {}

CZelFilterItemInfo::CZelFilterItemInfo(const ZelString& field_id, int32_t condition,
                                       const CZelVariant& value, int32_t condition_add)
    : field_id_(field_id),
      condition_(condition),
      condition_add_(condition_add),
      value_(std::make_unique<CZelVariant>(value)) {}

// The copy gets a variant of its own, so changing one value leaves the other alone; the data
// pointer is shared.
CZelFilterItemInfo::CZelFilterItemInfo(const CZelFilterItemInfo& other)
    : field_id_(other.field_id_),
      condition_(other.condition_),
      condition_add_(other.condition_add_),
      value_(std::make_unique<CZelVariant>(*other.value_)),
      data_(other.data_) {}

// Defined here because deleting the variant needs its full type, which the header only
// forward-declares.
CZelFilterItemInfo::~CZelFilterItemInfo() { data_ = nullptr; }

void CZelFilterItemInfo::Serialize(CZelSerializer& serializer) const {
  serializer.WriteString(u"FieldID", field_id_, 0);
  serializer.WriteInt(u"Condition", condition_);
  serializer.WriteInt(u"ConditionAdd", condition_add_);
  serializer.OpenSection(u"Value", 1);
  value_->Serialize(serializer);
  serializer.CloseSection();
}

void CZelFilterItemInfo::UnSerialize(CZelSerializer& serializer) {
  field_id_ = serializer.ReadString(u"FieldID", u"", 0);
  condition_ = serializer.ReadInt(u"Condition", 0);
  condition_add_ = serializer.ReadInt(u"ConditionAdd", 0);
  serializer.OpenSection(u"Value", 0);
  value_->UnSerialize(serializer);
  serializer.CloseSection();
}

void CZelFilterItemInfo::Set(const ZelString& field_id, int32_t condition, const CZelVariant& value,
                             int32_t condition_add) {
  field_id_ = field_id;
  condition_ = condition;
  *value_ = value;
  condition_add_ = condition_add;
}

const CZelVariant& CZelFilterItemInfo::GetValue() const { return *value_; }
// The reference stays valid through Set, SetValue and UnSerialize, and writing to it changes the
// condition itself.
CZelVariant& CZelFilterItemInfo::GetValue() { return *value_; }
void CZelFilterItemInfo::SetValue(const CZelVariant& value) { *value_ = value; }
