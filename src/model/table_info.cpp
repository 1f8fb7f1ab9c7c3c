/*
 * Holds what is to be converted for one table: its fields, indexes, foreign keys and filter, plus
 * the copy, modify, overwrite and sync options that must agree with the children's selection.
 * Control runs both ways: option setters push a change down to the children, and UpdateSelected
 * derives the options back from them. A shared guard counter silences the upward path while a
 * setter works downward, and the database is told after selection changes. Loading and configuring
 * assign the options directly, so that stored combinations are not altered by the setters' side
 * effects.
 */
#include "model/table_info.h"

#include <algorithm>

#include "model/database_info.h"
#include "model/info_lookup.h"
#include "model/serialized_list.h"

namespace {

// Raises a table's guard for the lifetime of the object.
class GuardRaise {
 public:
  // A counter rather than a flag, because guarded setters nest: SetSelected calls
  // SetCopyStructure, which calls SetCopyIndexes, giving a guard of 3. Notifications count again
  // only when the outermost setter returns.
  explicit GuardRaise(int32_t& guard) : guard_(guard) { ++guard_; }
  ~GuardRaise() { --guard_; }
  // A copy would lower the guard in its destructor without ever having raised it.
  GuardRaise(const GuardRaise&) = delete;
  GuardRaise& operator=(const GuardRaise&) = delete;

 private:
  int32_t& guard_;
};

// An empty list gives false, so a table without indexes counts as having none selected.
template <typename T>
bool AnySelected(const std::vector<std::unique_ptr<T>>& list) {
  return std::any_of(list.begin(), list.end(),
                     [](const std::unique_ptr<T>& item) { return item->GetSelected() != 0; });
}

// Appends to `to` a Clone(0) of each child of `from` in order (with nonzero `only_selected`
// only the selected ones), linked to `owner`.
template <typename T>
void CloneChildren(const std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to,
                   int only_selected, CZelTableInfo* owner) {
  for (const auto& child : from) {
    if (only_selected != 0 && child->GetSelected() == 0) continue;
    std::unique_ptr<T> copy(child->Clone(0));
    // The copy must point to the new table, or its notifications and lookups would concern the
    // table it was cloned from.
    copy->SetTableInfo(owner);
    to.push_back(std::move(copy));
  }
}

// Each child takes over the choices of the earlier child that `find` gives for its source
// name (CopyFrom); a child without one gets `missing_selection` as its selection.
template <typename T, typename Find>
void TakeOverChildren(std::vector<std::unique_ptr<T>>& children, Find find, int missing_selection) {
  for (auto& child : children) {
    if (const auto* found = find(child->GetSrcName())) {
      child->CopyFrom(*found);
    } else {
      child->SetSelected(missing_selection);
    }
  }
}

}  // namespace

CZelTableInfo::CZelTableInfo() = default;

// The database link, the guard and the done value are not taken over, so the copy has to be
// attached with SetDatabaseInfo before it follows a database's settings.
CZelTableInfo::CZelTableInfo(const CZelTableInfo& other, int only_selected)
    : CZelSourceInfo(other),
      copy_structure_(other.copy_structure_),
      copy_indexes_(other.copy_indexes_),
      copy_foreign_keys_(other.copy_foreign_keys_),
      copy_data_(other.copy_data_),
      overwrite_table_(other.overwrite_table_),
      modify_fields_(other.modify_fields_),
      modify_indexes_(other.modify_indexes_),
      modify_foreign_keys_(other.modify_foreign_keys_),
      sync_insert_(other.sync_insert_),
      sync_update_(other.sync_update_),
      sync_drop_(other.sync_drop_) {
  CloneChildren(other.Fields, Fields, only_selected, this);
  CloneChildren(other.Indexes, Indexes, only_selected, this);
  CloneChildren(other.ForeignKeys, ForeignKeys, only_selected, this);
  // Must come after the fields are cloned, because SetFilterInfo looks up each condition's field
  // in this table. With only_selected set, conditions on fields left behind are dropped.
  SetFilterInfo(other.filter_info_.get());
}

CZelTableInfo::~CZelTableInfo() { RemoveAll(); }

// Switches both kinds of copying together. With structure and data both 1, SetSelected(0) first
// turns structure off, which stores selected 1 again if data is still copied; turning data off
// then stores 0 and deselects the fields. An unchanged value returns early and leaves a partial
// choice of children alone.
void CZelTableInfo::SetSelected(int selected) {
  if (selected == GetSelected()) return;
  GuardRaise raise(guard_);
  CZelSourceInfo::SetSelected(selected);
  SetCopyStructure(selected);
  SetCopyData(selected);
  NotifyDatabase();
}

void CZelTableInfo::Serialize(CZelSerializer& serializer) const {
  CZelSourceInfo::Serialize(serializer);

  // The base call has already begun this section, so it is reopened with 0 to add keys beside
  // Selected and LowerCase.
  serializer.OpenSection(u"Options", 0);
  serializer.WriteInt(u"CopyStructure", copy_structure_);
  // The stored option is written, not GetCopyIndexes, which would report 0 for a table that has no
  // indexes at the moment.
  serializer.WriteInt(u"CopyIndexes", copy_indexes_);
  serializer.WriteInt(u"CopyForeignKeys", copy_foreign_keys_);
  serializer.WriteInt(u"CopyData", copy_data_);
  serializer.WriteInt(u"OverwriteTable", overwrite_table_);
  serializer.WriteInt(u"ModifyFields", modify_fields_);
  serializer.WriteInt(u"ModifyIndexes", modify_indexes_);
  serializer.WriteInt(u"ModifyForeignKeys", modify_foreign_keys_);
  serializer.WriteInt(u"SyncInsert", sync_insert_);
  serializer.WriteInt(u"SyncUpdate", sync_update_);
  serializer.WriteInt(u"SyncDrop", sync_drop_);
  serializer.CloseSection();

  serializer.OpenSection(u"Fields", 1);
  zel::SaveSectionList(serializer, Fields, u"Field%d");
  serializer.CloseSection();
  serializer.OpenSection(u"Indexes", 1);
  zel::SaveSectionList(serializer, Indexes, u"Index%d");
  serializer.CloseSection();
  serializer.OpenSection(u"ForeignKeys", 1);
  zel::SaveSectionList(serializer, ForeignKeys, u"ForeignKey%d");
  serializer.CloseSection();

  if (filter_info_ == nullptr) {
    // An earlier save into the same store may have left a filter there, which the next load would
    // otherwise bring back.
    if (serializer.SectionExists(u"Filter") != 0) serializer.RemoveSection(u"Filter");
  } else {
    serializer.OpenSection(u"Filter", 1);
    // The kind goes in ahead of the filter's own data because UnSerialize needs it to have the
    // right class created.
    serializer.WriteInt(u"DBType", filter_info_->GetDBType());
    filter_info_->Serialize(serializer);
    serializer.CloseSection();
  }
}

void CZelTableInfo::UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) {
  CZelSourceInfo::UnSerialize(serializer, factory);
  // The list loaders append, so children from before the load would otherwise stay in front of the
  // loaded ones.
  RemoveAll();

  serializer.OpenSection(u"Options", 0);
  // Missing keys fall back to copying everything with all sync steps on, and to no overwriting or
  // modifying.
  copy_structure_ = serializer.ReadInt(u"CopyStructure", 1);
  copy_indexes_ = serializer.ReadInt(u"CopyIndexes", 1);
  copy_foreign_keys_ = serializer.ReadInt(u"CopyForeignKeys", 1);
  copy_data_ = serializer.ReadInt(u"CopyData", 1);
  overwrite_table_ = serializer.ReadInt(u"OverwriteTable", 0);
  modify_fields_ = serializer.ReadInt(u"ModifyFields", 0);
  modify_indexes_ = serializer.ReadInt(u"ModifyIndexes", 0);
  modify_foreign_keys_ = serializer.ReadInt(u"ModifyForeignKeys", 0);
  sync_insert_ = serializer.ReadInt(u"SyncInsert", 1);
  sync_update_ = serializer.ReadInt(u"SyncUpdate", 1);
  sync_drop_ = serializer.ReadInt(u"SyncDrop", 1);
  serializer.CloseSection();

  const DBTypes kind = GetDBType();
  serializer.OpenSection(u"Fields", 0);
  zel::LoadSectionList(serializer, factory, Fields, [&] { return factory.CreateFieldInfo(kind); });
  serializer.CloseSection();
  serializer.OpenSection(u"Indexes", 0);
  zel::LoadSectionList(serializer, factory, Indexes, [&] { return factory.CreateIndexInfo(kind); });
  serializer.CloseSection();
  // This section is optional; without it the list stays empty after RemoveAll.
  if (serializer.SectionExists(u"ForeignKeys") != 0) {
    serializer.OpenSection(u"ForeignKeys", 0);
    zel::LoadSectionList(serializer, factory, ForeignKeys,
                         [&] { return factory.CreateForeignKeyInfo(kind); });
    serializer.CloseSection();
  }

  if (serializer.SectionExists(u"Filter") != 0) {
    serializer.OpenSection(u"Filter", 0);
    const DBTypes filter_kind = serializer.ReadInt(u"DBType", 0);
    filter_info_.reset(factory.CreateFilterInfo(filter_kind));
    // A null from the factory leaves the table without a filter. A loaded filter keeps its
    // conditions as saved, since it does not pass through the pruning in SetFilterInfo.
    if (filter_info_ != nullptr) filter_info_->UnSerialize(serializer, factory);
    serializer.CloseSection();
  }
}

// Tables never compare equal, not even a table with itself, so operator!= always gives true.
bool CZelTableInfo::operator==(const CZelObjectInfo& other) const {
  (void)other;
  return false;
}

bool CZelTableInfo::operator!=(const CZelObjectInfo& other) const {
  return !CZelTableInfo::operator==(other);
}

CZelFieldInfo* CZelTableInfo::GetFieldInfoByID(const ZelString& id) const {
  return zel::FindInfoBy(Fields, id, &CZelObjectInfo::GetID);
}

CZelFieldInfo* CZelTableInfo::GetFieldInfoByName(const ZelString& name) const {
  return zel::FindInfoBy(Fields, name, &CZelObjectInfo::GetName);
}

CZelFieldInfo* CZelTableInfo::GetFieldInfoBySrcName(const ZelString& src_name) const {
  return zel::FindInfoBy(Fields, src_name, &CZelObjectInfo::GetSrcName);
}

// The first verdict other than teCorrect ends the check, in the order table, fields, indexes,
// foreign keys.
ZelTypeErrors CZelTableInfo::CheckCorrect(int all_fields) const {
  ZelTypeErrors verdict = GetCorrect();
  if (verdict != teCorrect) return verdict;
  for (const auto& field : Fields) {
    verdict = field->GetCorrect();
    if (verdict != teCorrect) return verdict;
    // Tested after the field's own verdict, so an unselected field that is also faulty reports its
    // own error rather than teSourceMissing.
    if (all_fields != 0 && field->GetSelected() == 0) return teSourceMissing;
  }
  for (const auto& index : Indexes) {
    verdict = index->GetCorrect();
    if (verdict != teCorrect) return verdict;
  }
  for (const auto& key : ForeignKeys) {
    verdict = key->GetCorrect();
    if (verdict != teCorrect) return verdict;
  }
  return teCorrect;
}

void CZelTableInfo::UpdateSelected(int selected) {
  (void)selected;
  // A setter is in the middle of changing the children; recomputing from a half-changed list would
  // overwrite the options it is setting.
  if (guard_ != 0) return;
  const bool any_field = AnySelected(Fields);
  const bool any_index = AnySelected(Indexes);
  const bool any_key = AnySelected(ForeignKeys);
  const int now_selected = (any_field || any_index || any_key) ? 1 : 0;
  // The base version only stores the flag. This class's own SetSelected would push the value down
  // to every child and wipe out the single choice just made.
  CZelSourceInfo::SetSelected(now_selected);
  if (now_selected == 0) {
    copy_structure_ = 0;
    copy_data_ = 0;
  } else if (copy_structure_ == 0 && copy_data_ == 0) {
    copy_structure_ = 1;
    copy_data_ = 1;
  }
  // Data needs at least one field. If only an index is selected in a table that copied nothing,
  // both options become 1 above, and data returns to 0 here while structure stays 1.
  if (!any_field) copy_data_ = 0;
  copy_indexes_ = any_index ? 1 : 0;
  copy_foreign_keys_ = any_key ? 1 : 0;
  if (!any_field) modify_fields_ = 0;
  if (!any_index) modify_indexes_ = 0;
  if (!any_key) modify_foreign_keys_ = 0;
  NotifyDatabase();
}

CZelIndexInfo* CZelTableInfo::GetPrimaryKeyInfo() const {
  for (const auto& index : Indexes)
    if (index->GetPrimaryKey() != 0) return index.get();
  return nullptr;
}

int CZelTableInfo::GetCopyStructure() const { return copy_structure_; }
// The stored option survives an empty list and shows again once the table has an index.
int CZelTableInfo::GetCopyIndexes() const { return Indexes.empty() ? 0 : copy_indexes_; }
int CZelTableInfo::GetCopyForeignKeys() const {
  return ForeignKeys.empty() ? 0 : copy_foreign_keys_;
}
int CZelTableInfo::GetCopyData() const { return copy_data_; }
int CZelTableInfo::GetSyncInsert() const { return sync_insert_; }
int CZelTableInfo::GetSyncUpdate() const { return sync_update_; }
int CZelTableInfo::GetSyncDrop() const { return sync_drop_; }
int CZelTableInfo::GetOverwriteTable() const { return overwrite_table_; }
int CZelTableInfo::GetModifyFields() const { return modify_fields_; }
int CZelTableInfo::GetModifyIndexes() const { return modify_indexes_; }
int CZelTableInfo::GetModifyForeignKeys() const { return modify_foreign_keys_; }
CZelDatabaseInfo* CZelTableInfo::GetDatabaseInfo() const { return database_info_; }

// Fields belong to structure and data together, so they follow this option only while data is not
// copied. Indexes and foreign keys belong to structure alone and always follow it.
void CZelTableInfo::SetCopyStructure(int copy) {
  if (copy == copy_structure_) return;
  GuardRaise raise(guard_);
  // Stored before the calls below, because SetCopyIndexes, SetCopyForeignKeys and
  // SetOverwriteTable refuse a nonzero value while this is 0.
  copy_structure_ = copy;
  CZelSourceInfo::SetSelected((copy != 0 || copy_data_ != 0) ? 1 : 0);
  if (copy_data_ == 0) {
    for (auto& field : Fields) field->SetSelected(copy);
  }
  SetCopyIndexes(copy);
  SetCopyForeignKeys(copy);
  if (copy == 0) {
    // When the whole database is overwritten, data is not copied without structure. SetCopyData
    // finds structure already 0, so it also deselects the fields.
    if (copy_data_ != 0 && DatabaseOverwrites() != 0) SetCopyData(0);
    // Assigned directly because SetOverwriteTable refuses 0 while the database overwrites.
    overwrite_table_ = 0;
    modify_fields_ = 0;
  } else if (DatabaseOverwrites() != 0) {
    SetOverwriteTable(1);
  }
  NotifyDatabase();
}

void CZelTableInfo::SetCopyIndexes(int copy) {
  // Switching on needs the structure copy; switching off is always accepted. An unchanged value
  // leaves a partial selection of indexes as it is.
  if (copy == copy_indexes_ || (copy != 0 && copy_structure_ == 0)) return;
  GuardRaise raise(guard_);
  copy_indexes_ = copy;
  for (auto& index : Indexes) index->SetSelected(copy);
  if (copy == 0) modify_indexes_ = 0;
}

void CZelTableInfo::SetCopyForeignKeys(int copy) {
  if (copy == copy_foreign_keys_ || (copy != 0 && copy_structure_ == 0)) return;
  GuardRaise raise(guard_);
  copy_foreign_keys_ = copy;
  for (auto& key : ForeignKeys) key->SetSelected(copy);
  if (copy == 0) modify_foreign_keys_ = 0;
}

// The counterpart of SetCopyStructure: fields follow this option only while structure is not
// copied.
void CZelTableInfo::SetCopyData(int copy) {
  if (copy == copy_data_) return;
  GuardRaise raise(guard_);
  copy_data_ = copy;
  CZelSourceInfo::SetSelected((copy != 0 || copy_structure_ != 0) ? 1 : 0);
  if (copy_structure_ == 0) {
    for (auto& field : Fields) field->SetSelected(copy);
  }
  if (copy == 0) {
    // Switching data on again does not restore these; they stay 0 until their own setters are
    // called.
    sync_insert_ = 0;
    sync_update_ = 0;
    sync_drop_ = 0;
  } else if (copy_structure_ == 0 && DatabaseOverwrites() != 0) {
    // With copy_data_ already nonzero, SetCopyStructure neither touches the fields selected above
    // nor comes back here.
    SetCopyStructure(1);
  }
  NotifyDatabase();
}

void CZelTableInfo::SetSyncInsert(int sync) { sync_insert_ = sync; }
void CZelTableInfo::SetSyncUpdate(int sync) { sync_update_ = sync; }
void CZelTableInfo::SetSyncDrop(int sync) { sync_drop_ = sync; }

void CZelTableInfo::SetOverwriteTable(int overwrite) {
  if (overwrite == overwrite_table_) return;
  // A database that overwrites everything forces this option on, so it cannot be cleared for a
  // single table.
  if (overwrite == 0 && DatabaseOverwrites() != 0) return;
  if (overwrite != 0 && copy_structure_ == 0) return;
  GuardRaise raise(guard_);
  overwrite_table_ = overwrite;
  if (overwrite != 0) {
    // Replacing the table leaves nothing to modify or synchronise. Clearing the option later does
    // not bring the old values back.
    modify_fields_ = 0;
    modify_indexes_ = 0;
    modify_foreign_keys_ = 0;
    sync_insert_ = 0;
    sync_update_ = 0;
    sync_drop_ = 0;
  }
}

void CZelTableInfo::SetModifyFields(int modify) {
  // Zero is always accepted; a nonzero value is silently ignored unless structure is copied and
  // the table is not overwritten.
  if (modify != 0 && (copy_structure_ == 0 || overwrite_table_ != 0)) return;
  modify_fields_ = modify;
}

void CZelTableInfo::SetModifyIndexes(int modify) {
  if (modify != 0 && (copy_indexes_ == 0 || overwrite_table_ != 0)) return;
  modify_indexes_ = modify;
}

void CZelTableInfo::SetModifyForeignKeys(int modify) {
  if (modify != 0 && (copy_foreign_keys_ == 0 || overwrite_table_ != 0)) return;
  modify_foreign_keys_ = modify;
}

// The table does not own the database. Null is allowed and means no overwriting and nobody to
// notify.
void CZelTableInfo::SetDatabaseInfo(CZelDatabaseInfo* database) { database_info_ = database; }

void CZelTableInfo::Configure(const CZelTableInfo& source, DBTypes kind) {
  CopyFrom(source);
  // Assigned without the setters, whose checks could refuse a value and whose cascades would
  // reselect children.
  copy_structure_ = source.GetCopyStructure();
  copy_indexes_ = source.GetCopyIndexes();
  copy_foreign_keys_ = source.GetCopyForeignKeys();
  copy_data_ = source.GetCopyData();
  overwrite_table_ = source.GetOverwriteTable();
  modify_fields_ = source.GetModifyFields();
  modify_indexes_ = source.GetModifyIndexes();
  modify_foreign_keys_ = source.GetModifyForeignKeys();
  sync_insert_ = source.GetSyncInsert();
  sync_update_ = source.GetSyncUpdate();
  sync_drop_ = source.GetSyncDrop();

  // The table itself sets its children's selection here: their notifications are ignored,
  // so the options just taken over stay as the earlier configuration had them.
  {
    GuardRaise raise(guard_);
    // Children the earlier configuration did not know get this as their selection: new columns
    // join only if the database follows structure changes, and never without a database.
    const int auto_update =
        database_info_ != nullptr ? database_info_->GetAutoStructureUpdate() : 0;
    TakeOverChildren(
        Fields, [&](const ZelString& name) { return source.GetFieldInfoBySrcName(name); },
        auto_update);
    TakeOverChildren(
        Indexes, [&](const ZelString& name) { return source.FindIndexInfoBySrcName(name); },
        auto_update);
    TakeOverChildren(
        ForeignKeys,
        [&](const ZelString& name) { return source.FindForeignKeyInfoBySrcName(name); },
        auto_update);
  }

  const CZelFilterInfo* filter = source.GetFilterInfo();
  // A filter of another database kind is dropped. One that fits still loses conditions on columns
  // that no longer exist.
  if (filter != nullptr && filter->GetDBType() == kind) {
    SetFilterInfo(filter);
  } else {
    SetFilterInfo(nullptr);
  }
}

CZelFilterInfo* CZelTableInfo::GetFilterInfo() const { return filter_info_.get(); }

void CZelTableInfo::SetFilterInfo(const CZelFilterInfo* filter) {
  // Cloned before the current filter goes: `filter` may be this table's own.
  std::unique_ptr<CZelFilterInfo> copy(filter != nullptr ? filter->Clone() : nullptr);
  filter_info_.reset();
  if (copy == nullptr) return;
  auto& conditions = copy->Conditions;
  conditions.erase(std::remove_if(conditions.begin(), conditions.end(),
                                  [this](const std::unique_ptr<CZelFilterItemInfo>& item) {
                                    // The condition's field ID is matched against source names,
                                    // without regard to case.
                                    return GetFieldInfoBySrcName(item->GetFieldID()) == nullptr;
                                  }),
                   conditions.end());
  // A filter left with neither conditions nor query text is not kept, so GetFilterInfo gives null.
  // One condition on a missing column and no query text therefore means no filter.
  if (!conditions.empty() || !copy->GetSQLQuery().empty()) filter_info_ = std::move(copy);
}

// Pointers obtained from the lookups or GetFilterInfo are invalid afterwards. Options and the
// database link stay.
void CZelTableInfo::RemoveAll() {
  Fields.clear();
  Indexes.clear();
  ForeignKeys.clear();
  filter_info_.reset();
}

void CZelTableInfo::UpdateLinks() {
  for (auto& index : Indexes) index->UpdateLinks();
  for (auto& key : ForeignKeys) key->UpdateLinks();
}

CZelIndexInfo* CZelTableInfo::FindIndexInfoBySrcName(const ZelString& src_name) const {
  return zel::FindInfoBy(Indexes, src_name, &CZelObjectInfo::GetSrcName);
}

CZelForeignKeyInfo* CZelTableInfo::FindForeignKeyInfoBySrcName(const ZelString& src_name) const {
  return zel::FindInfoBy(ForeignKeys, src_name, &CZelObjectInfo::GetSrcName);
}

// The lock lets one thread set the value while another reads it; it covers done_ alone.
int CZelTableInfo::GetDone() const {
  std::lock_guard<std::mutex> lock(done_lock_);
  return done_;
}

void CZelTableInfo::SetDone(int done) {
  std::lock_guard<std::mutex> lock(done_lock_);
  done_ = done;
}

int CZelTableInfo::DatabaseOverwrites() const {
  return database_info_ != nullptr ? database_info_->GetOverwriteDatabase() : 0;
}

// Not held back by the guard, so one change can notify repeatedly: SetSelected(0) with structure
// and data both on gets here three times, the last once everything has settled.
void CZelTableInfo::NotifyDatabase() const {
  if (database_info_ != nullptr) database_info_->UpdateSelected();
}
