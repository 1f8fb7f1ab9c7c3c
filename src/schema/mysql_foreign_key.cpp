#include "schema/mysql_foreign_key.h"

#include <algorithm>
#include <memory>

#include "frame/exception.h"
#include "model/table_info.h"
#include "schema/mysql_foreign_key_info.h"

void CZelMySQLPHPForeignKey::Create(CZelMySQLPHPTable* table, int position) {
  table_ = table;
  connection_ = table != nullptr ? table->GetDatabaseConnection() : nullptr;
  position_ = position;
  const CZelTableInfo* info = table != nullptr ? table->GetTableInfo() : nullptr;
  if (info != nullptr && position >= 0 &&
      static_cast<size_t>(position) < info->ForeignKeys.size()) {
    foreign_key_info_ = info->ForeignKeys[static_cast<size_t>(position)].get();
    // Kept as a copy of the text, so it still tells the old name if the entry is renamed through
    // another object.
    attached_name_ = foreign_key_info_->GetName();
  }
}

void CZelMySQLPHPForeignKey::Create(CZelMySQLPHPTable* table, const ZelString& name) {
  table_ = table;
  connection_ = table != nullptr ? table->GetDatabaseConnection() : nullptr;
  const CZelTableInfo* info = table != nullptr ? table->GetTableInfo() : nullptr;
  if (info == nullptr) return;
  for (size_t i = 0; i < info->ForeignKeys.size(); ++i) {
    if (info->ForeignKeys[i] != nullptr && info->ForeignKeys[i]->GetName() == name) {
      foreign_key_info_ = info->ForeignKeys[i].get();
      attached_name_ = name;
      position_ = static_cast<int32_t>(i);
      // The search stops at the first match.
      return;
    }
  }
}

CZelMySQLPHPForeignKeyInfo& CZelMySQLPHPForeignKey::Info() const {
  if (foreign_key_info_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  auto* key = dynamic_cast<CZelMySQLPHPForeignKeyInfo*>(foreign_key_info_);
  if (key == nullptr) throw CZelMySQLPHPException(kErrWrongDatabaseType);
  return *key;
}

ZelString CZelMySQLPHPForeignKey::GetForeignKeyName() const { return Info().GetName(); }
ForeignActions CZelMySQLPHPForeignKey::GetActionUpdate() const { return Info().GetActionUpdate(); }
ForeignActions CZelMySQLPHPForeignKey::GetActionDelete() const { return Info().GetActionDelete(); }
int CZelMySQLPHPForeignKey::GetFieldCount() const { return Info().GetFieldCount(); }

CZelForeignKeyFieldInfo* CZelMySQLPHPForeignKey::GetForeignKeyFieldInfo(int position) const {
  return Info().GetForeignKeyFieldInfo(position);
}

CZelForeignKeyInfo* CZelMySQLPHPForeignKey::GetForeignKeyInfo() const { return foreign_key_info_; }

template <typename Change>
void CZelMySQLPHPForeignKey::Recreate(Change change, int reload) {
  if (foreign_key_info_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  CZelTableInfo* table_info = table_ != nullptr ? table_->GetTableInfo() : nullptr;
  if (table_info == nullptr) throw CZelMySQLPHPException(kErrMemory);
  // Its entry must still be in the list, under the name it had when the object was attached
  // (an address alone proves nothing: a new entry may reuse the memory of a dropped one).
  const auto& entries = table_info->ForeignKeys;
  const bool listed = std::any_of(entries.begin(), entries.end(), [this](const auto& entry) {
    return entry.get() == foreign_key_info_;
  });
  // The order matters: the name is read through the pointer after the pointer was found in the
  // list, because a dropped entry's memory must not be touched. The call of Info below comes after
  // this test for the same reason, as its cast reads the object too.
  if (!listed || foreign_key_info_->GetName() != attached_name_) {
    throw CZelMySQLPHPException(kErrDeleteForeignKeyNotFound);
  }
  CZelMySQLPHPForeignKeyInfo& key = Info();

  const ZelString old_name = key.GetName();
  std::unique_ptr<CZelMySQLPHPForeignKeyInfo> copy(key.Clone(0));
  // The clause builder looks up field and table names through the owning table and gives an empty
  // text without one.
  copy->SetTableInfo(table_info);
  change(*copy);

  // From here on the reference key must not be used; the old name and the copy were taken
  // beforehand for this reason.
  table_->RemoveForeignKey(old_name, 1);
  // The drop deleted the description this object was attached to.
  foreign_key_info_ = nullptr;
  position_ = -1;
  // The copy stays owned by the unique_ptr: its name is still needed on the next line, and it is
  // freed on return.
  table_->AddForeignKeyEx(copy.get(), 1);
  // The old position no longer fits, since the changed key goes to the end: changing a in a, b, c
  // gives b, c, a, and position 0 is now b. Without reload the getters that use Info throw until
  // Create is called again.
  if (reload != 0) Create(table_, copy->GetName());
}

void CZelMySQLPHPForeignKey::SetForeignKeyName(const ZelString& name, int reload) {
  Recreate([&](CZelMySQLPHPForeignKeyInfo& copy) { copy.SetName(name); }, reload);
}

void CZelMySQLPHPForeignKey::SetActionUpdate(ForeignActions action, int reload) {
  Recreate([&](CZelMySQLPHPForeignKeyInfo& copy) { copy.SetActionUpdate(action); }, reload);
}

void CZelMySQLPHPForeignKey::SetActionDelete(ForeignActions action, int reload) {
  Recreate([&](CZelMySQLPHPForeignKeyInfo& copy) { copy.SetActionDelete(action); }, reload);
}

CZelMySQLPHPDatabaseConnection* CZelMySQLPHPForeignKey::GetDatabaseConnection() const {
  return connection_;
}

CZelMySQLPHPTableSet* CZelMySQLPHPForeignKey::GetTableSet() const {
  return table_ != nullptr ? table_->GetTableSet() : nullptr;
}

CZelMySQLPHPTable* CZelMySQLPHPForeignKey::GetTable() const { return table_; }
