/*
 * Stores the name and the run-time ID of an indexed field side by side; neither setter changes the
 * other text, and the owning index derives the ID from the name.
 */
#include "model/index_field_info.h"

CZelIndexFieldInfo::CZelIndexFieldInfo(const ZelString& field_id) : field_id_(field_id) {}
CZelIndexFieldInfo::~CZelIndexFieldInfo() = default;

ZelString CZelIndexFieldInfo::GetFieldName() const { return field_name_; }
DBTypes CZelIndexFieldInfo::GetDBType() const { return kDBTypeFramework; }
ZelString CZelIndexFieldInfo::GetFieldID() const { return field_id_; }
void CZelIndexFieldInfo::SetFieldID(const ZelString& field_id) { field_id_ = field_id; }
void CZelIndexFieldInfo::SetFieldName(const ZelString& field_name) { field_name_ = field_name; }
