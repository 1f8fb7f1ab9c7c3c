/*
 * Resolves a foreign key's names to run-time IDs, looks up its column pairs and tells whether the
 * key leads back to its own table. Linking, lookup by name and the cycle check all go through the
 * owner, so SetTableInfo comes first. The cycle check follows table IDs, not names, so UpdateLinks
 * or SetRefTableID must have run before it.
 */
#include "model/foreign_key_info.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "model/database_info.h"
#include "model/table_info.h"

namespace {

// One step of the cycle search on `key`: whether the table the search began on (`start`) is
// reached from the table `key` refers to, along selected keys through selected tables (a key
// of a table on itself leads nowhere). `seen` holds the tables reached so far: each is
// searched once, so that the search takes the keys once each, however many paths lead to a
// table.
bool CycleStep(const CZelForeignKeyInfo& key, const CZelTableInfo* start,
               std::unordered_set<const CZelTableInfo*>& seen) {
  const CZelTableInfo* table = key.GetTableInfo();
  if (table == nullptr) return false;
  const CZelDatabaseInfo* database = table->GetDatabaseInfo();
  if (database == nullptr) return false;
  const CZelTableInfo* referenced = database->FindTableInfoByID(key.GetRefTableID());
  if (referenced == nullptr || referenced == table) return false;
  // The first step has no start yet, so this can match from the second key on: with A to B and B
  // to A, the step on B's key finds A.
  if (start != nullptr && referenced == start) return true;
  // A table met before is still being searched or has already led nowhere. This also ends loops
  // that miss the start: with A to B, B to C and C to B, the search from A stops at the second B
  // and answers false.
  if (!seen.insert(referenced).second) return false;
  if (referenced->GetSelected() == 0) return false;
  for (const auto& next : referenced->ForeignKeys) {
    if (next->GetSelected() != 0 && CycleStep(*next, start == nullptr ? table : start, seen)) {
      return true;
    }
  }
  return false;
}

}  // namespace

CZelForeignKeyInfo::CZelForeignKeyInfo(const CZelForeignKeyInfo& other)
    : CZelObjectInfo(other),
      ref_table_name_(other.ref_table_name_),
      ref_table_id_(other.ref_table_id_) {
  // With the room reserved, adding a clone never has to grow the vector, so the raw pointer from
  // Clone cannot be lost to a failed allocation.
  Columns.reserve(other.Columns.size());
  for (const auto& column : other.Columns) Columns.emplace_back(column->Clone());
}

CZelForeignKeyInfo::~CZelForeignKeyInfo() = default;

void CZelForeignKeyInfo::SetSelected(int selected) {
  CZelObjectInfo::SetSelected(selected);
  if (table_info_ != nullptr) table_info_->UpdateSelected(selected);
}

bool CZelForeignKeyInfo::operator==(const CZelObjectInfo& other) const {
  (void)other;
  return false;
}

bool CZelForeignKeyInfo::operator!=(const CZelObjectInfo& other) const {
  // The qualified call bypasses virtual dispatch, so a derived operator== does not change this
  // answer.
  return !CZelForeignKeyInfo::operator==(other);
}

CZelTableInfo* CZelForeignKeyInfo::GetTableInfo() const { return table_info_; }
void CZelForeignKeyInfo::SetTableInfo(CZelTableInfo* table) { table_info_ = table; }

void CZelForeignKeyInfo::UpdateLinks() {
  if (table_info_ == nullptr) return;
  const CZelDatabaseInfo* database = table_info_->GetDatabaseInfo();
  if (database == nullptr) return;
  const CZelTableInfo* referenced = database->FindTableInfoByName(ref_table_name_);
  if (referenced == nullptr) return;
  ref_table_id_ = referenced->GetID();
  for (auto& column : Columns) {
    const CZelFieldInfo* field = table_info_->GetFieldInfoByName(column->GetFieldName());
    const CZelFieldInfo* ref_field = referenced->GetFieldInfoByName(column->GetRefFieldName());
    // The first pair with an unknown field ends the pass: the table ID and earlier pairs keep
    // their new values, this pair and later ones their old IDs.
    if (field == nullptr || ref_field == nullptr) return;
    column->SetFieldID(field->GetID());
    column->SetRefFieldID(ref_field->GetID());
  }
}

ZelString CZelForeignKeyInfo::GetRefTableID() const { return ref_table_id_; }
void CZelForeignKeyInfo::SetRefTableName(const ZelString& name) { ref_table_name_ = name; }
void CZelForeignKeyInfo::SetRefTableID(const ZelString& id) { ref_table_id_ = id; }

CZelForeignKeyFieldInfo* CZelForeignKeyInfo::GetForeignKeyFieldInfo(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= Columns.size()) return nullptr;
  return Columns[static_cast<size_t>(position)].get();
}

CZelForeignKeyFieldInfo* CZelForeignKeyInfo::GetForeignKeyFieldInfoByName(
    const ZelString& name) const {
  if (table_info_ == nullptr) return nullptr;
  const CZelFieldInfo* field = table_info_->GetFieldInfoByName(name);
  if (field == nullptr) return nullptr;
  const ZelString id = field->GetID();
  if (id.empty()) return nullptr;
  return GetForeignKeyFieldInfoByID(id);
}

CZelForeignKeyFieldInfo* CZelForeignKeyInfo::GetForeignKeyFieldInfoByID(const ZelString& id) const {
  // Pairs not yet linked hold an empty field ID, so an empty search text would match one of them.
  if (id.empty()) return nullptr;
  for (const auto& column : Columns)
    if (column->GetFieldID() == id) return column.get();
  return nullptr;
}

ZelString CZelForeignKeyInfo::GetRefTableName() const { return ref_table_name_; }
int CZelForeignKeyInfo::GetFieldCount() const { return static_cast<int>(Columns.size()); }

int CZelForeignKeyInfo::HaveCycle() const {
  // Within a lookup scope, from the cycles found once for every table.
  const CZelTableInfo* table = GetTableInfo();
  const CZelDatabaseInfo* database = table != nullptr ? table->GetDatabaseInfo() : nullptr;
  // ClosesCycle presumes that the key and its table are selected, while CycleStep tests neither
  // for the starting key. Other cases, and a call outside a lookup scope, therefore take the
  // search below.
  if (database != nullptr && GetSelected() != 0 && table->GetSelected() != 0) {
    if (std::optional<bool> closes = database->ClosesCycle(*table, GetRefTableID())) {
      return *closes ? 1 : 0;
    }
  }
  std::unordered_set<const CZelTableInfo*> seen;
  return CycleStep(*this, nullptr, seen) ? 1 : 0;
}
