/*
 * Ties a column to the table that owns it, so that a change of the column's selection also reaches
 * the table.
 */
#include "model/field_info.h"

#include "model/table_info.h"

// table_info_ is left out of the initializers and so starts null; SetSelected on the copy reaches
// no table until SetTableInfo is called.
CZelFieldInfo::CZelFieldInfo(const CZelFieldInfo& other, int only_selected)
    : CZelSourceFildInfo(other, only_selected) {}

void CZelFieldInfo::SetSelected(int selected) {
  CZelSourceFildInfo::SetSelected(selected);
  if (table_info_ != nullptr) table_info_->UpdateSelected(selected);
}

CZelTableInfo* CZelFieldInfo::GetTableInfo() const { return table_info_; }
void CZelFieldInfo::SetTableInfo(CZelTableInfo* table) { table_info_ = table; }
ZelString CZelFieldInfo::GetCollate() const { return ZelString(); }
void CZelFieldInfo::SetCollate(const ZelString& collate) { (void)collate; }
