/*
 * Keeps one column pair of a foreign key as four independent texts. Setting a name leaves the
 * matching ID as it was: the owning key's UpdateLinks reads the names and writes the IDs, so it
 * has to run after the names change.
 */
#include "model/foreign_key_field_info.h"

CZelForeignKeyFieldInfo::CZelForeignKeyFieldInfo(const ZelString& field_id,
                                                 const ZelString& ref_field_id)
    : field_id_(field_id), ref_field_id_(ref_field_id) {}

CZelForeignKeyFieldInfo::~CZelForeignKeyFieldInfo() = default;

DBTypes CZelForeignKeyFieldInfo::GetDBType() const { return kDBTypeFramework; }

// The pair user_id and ID equals the pair USER_ID and id, even when their IDs differ; one
// differing half is enough to make them unequal.
bool CZelForeignKeyFieldInfo::operator==(const CZelForeignKeyFieldInfo& other) const {
  return zel::EqualsNoCase(field_name_, other.field_name_) &&
         zel::EqualsNoCase(ref_field_name_, other.ref_field_name_);
}

// Calls the virtual operator==, so a driver that overrides only the equality gets the matching
// inequality with it.
bool CZelForeignKeyFieldInfo::operator!=(const CZelForeignKeyFieldInfo& other) const {
  return !(*this == other);
}

ZelString CZelForeignKeyFieldInfo::GetFieldID() const { return field_id_; }
ZelString CZelForeignKeyFieldInfo::GetRefFieldID() const { return ref_field_id_; }
ZelString CZelForeignKeyFieldInfo::GetFieldName() const { return field_name_; }
ZelString CZelForeignKeyFieldInfo::GetRefFieldName() const { return ref_field_name_; }
void CZelForeignKeyFieldInfo::SetFieldID(const ZelString& field_id) { field_id_ = field_id; }
void CZelForeignKeyFieldInfo::SetRefFieldID(const ZelString& ref_field_id) {
  ref_field_id_ = ref_field_id;
}
void CZelForeignKeyFieldInfo::SetFieldName(const ZelString& field_name) {
  field_name_ = field_name;
}
void CZelForeignKeyFieldInfo::SetRefFieldName(const ZelString& ref_field_name) {
  ref_field_name_ = ref_field_name;
}
