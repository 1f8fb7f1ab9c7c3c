/*
 * Links the columns of an index to fields of the owning table and compares two indexes through
 * their tables. Field IDs differ from table to table, so a comparison goes from a column's ID to
 * the field's name, and from that name to the ID in the other table. The column IDs must be set,
 * by UpdateLinks or directly, for lookups and comparison to find anything.
 */
#include "model/index_info.h"

#include "model/table_info.h"

CZelIndexInfo::CZelIndexInfo(const CZelIndexInfo& other) : CZelObjectInfo(other) {
  Columns.reserve(other.Columns.size());
  for (const auto& column : other.Columns) Columns.emplace_back(column->Clone());
}

CZelIndexInfo::~CZelIndexInfo() = default;

void CZelIndexInfo::SetSelected(int selected) {
  CZelObjectInfo::SetSelected(selected);
  if (table_info_ != nullptr) table_info_->UpdateSelected(selected);
}

bool CZelIndexInfo::operator==(const CZelObjectInfo& other_info) const {
  // Tested before the type of the other object, so an index without owner equals whatever it is
  // compared with.
  if (table_info_ == nullptr) return true;
  const auto* other = dynamic_cast<const CZelIndexInfo*>(&other_info);
  if (other == nullptr) return false;
  CZelTableInfo* other_table = other->GetTableInfo();

  // First pass: each column of this index whose field is known must have an equal partner in the
  // other one. Partners are matched by field name, not by position.
  for (const auto& column : Columns) {
    const CZelFieldInfo* field = table_info_->GetFieldInfoByID(column->GetFieldID());
    if (field == nullptr) continue;
    if (other_table == nullptr) return false;
    const CZelFieldInfo* other_field = other_table->GetFieldInfoByName(field->GetName());
    if (other_field == nullptr) return false;
    const CZelIndexFieldInfo* other_column = other->GetFieldByID(other_field->GetID());
    if (other_column == nullptr || *column != *other_column) return false;
  }
  // The second pass finds columns that only the other index has. For (a) against (a, b) the first
  // pass succeeds, and b fails here if this side's table has a field b; if it has none, b is
  // skipped.
  for (const auto& other_column : other->Columns) {
    if (other_table == nullptr) return false;
    const CZelFieldInfo* other_field = other_table->GetFieldInfoByID(other_column->GetFieldID());
    if (other_field == nullptr) return false;
    const CZelFieldInfo* field = table_info_->GetFieldInfoByName(other_field->GetName());
    if (field == nullptr) continue;
    const CZelIndexFieldInfo* column = GetFieldByID(field->GetID());
    if (column == nullptr || *column != *other_column) return false;
  }
  return true;
}

// Qualified, so it negates the comparison above and not a driver's override of it.
bool CZelIndexInfo::operator!=(const CZelObjectInfo& other) const {
  return !CZelIndexInfo::operator==(other);
}

CZelTableInfo* CZelIndexInfo::GetTableInfo() const { return table_info_; }
void CZelIndexInfo::SetTableInfo(CZelTableInfo* table) { table_info_ = table; }

void CZelIndexInfo::UpdateLinks() {
  if (table_info_ == nullptr) return;
  for (auto& column : Columns) {
    const CZelFieldInfo* field = table_info_->GetFieldInfoByName(column->GetFieldName());
    // Columns before the unresolved one already have their new IDs; this one and the later ones
    // keep what they had.
    if (field == nullptr) return;
    column->SetFieldID(field->GetID());
  }
}

CZelIndexFieldInfo* CZelIndexInfo::GetField(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= Columns.size()) return nullptr;
  return Columns[static_cast<size_t>(position)].get();
}

CZelIndexFieldInfo* CZelIndexInfo::GetFieldByName(const ZelString& name) const {
  if (table_info_ == nullptr) return nullptr;
  const CZelFieldInfo* field = table_info_->GetFieldInfoByName(name);
  if (field == nullptr) return nullptr;
  const ZelString id = field->GetID();
  // A field without an ID must not match a column that has not been linked yet, whose ID is empty
  // as well.
  if (id.empty()) return nullptr;
  return GetFieldByID(id);
}

CZelIndexFieldInfo* CZelIndexInfo::GetFieldByID(const ZelString& id) const {
  if (id.empty()) return nullptr;
  for (const auto& column : Columns)
    if (column->GetFieldID() == id) return column.get();
  return nullptr;
}

int CZelIndexInfo::GetFieldCount() const { return static_cast<int>(Columns.size()); }
