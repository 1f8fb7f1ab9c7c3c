#include "schema/mysql_index.h"

#include <algorithm>
#include <memory>

#include "frame/exception.h"
#include "model/table_info.h"
#include "schema/mysql_index_field_info.h"
#include "schema/mysql_index_info.h"

void CZelMySQLPHPIndex::Create(CZelMySQLPHPTable* table, int position) {
  table_ = table;
  connection_ = table != nullptr ? table->GetDatabaseConnection() : nullptr;
  position_ = position;
  const CZelTableInfo* info = table != nullptr ? table->GetTableInfo() : nullptr;
  if (info != nullptr && position >= 0 && static_cast<size_t>(position) < info->Indexes.size()) {
    index_info_ = info->Indexes[static_cast<size_t>(position)].get();
    // The name is remembered next to the pointer because Recreate later checks both before it
    // follows the pointer.
    attached_name_ = index_info_->GetName();
  }
}

void CZelMySQLPHPIndex::Create(CZelMySQLPHPTable* table, const ZelString& name) {
  table_ = table;
  connection_ = table != nullptr ? table->GetDatabaseConnection() : nullptr;
  const CZelTableInfo* info = table != nullptr ? table->GetTableInfo() : nullptr;
  if (info == nullptr) return;
  // The loop does not stop at a match, so the last one wins: in a list a, b, a the name a gives
  // position 2. That suits Recreate, since AddIndexEx appends the changed index at the end.
  for (size_t i = 0; i < info->Indexes.size(); ++i) {
    if (info->Indexes[i] != nullptr && info->Indexes[i]->GetName() == name) {
      index_info_ = info->Indexes[i].get();
      attached_name_ = name;
      position_ = static_cast<int32_t>(i);
    }
  }
}

CZelMySQLPHPIndexInfo& CZelMySQLPHPIndex::Info() const {
  if (index_info_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  auto* index = dynamic_cast<CZelMySQLPHPIndexInfo*>(index_info_);
  if (index == nullptr) throw CZelMySQLPHPException(kErrWrongDatabaseType);
  return *index;
}

CZelMySQLPHPIndexFieldInfo& CZelMySQLPHPIndex::Column(const CZelMySQLPHPIndexInfo& index,
                                                      int position) {
  // A cast of a null pointer gives null, so a missing column and a column of another driver's kind
  // end in the same exception.
  auto* column = dynamic_cast<CZelMySQLPHPIndexFieldInfo*>(index.GetField(position));
  if (column == nullptr) throw CZelMySQLPHPException(kErrMemory);
  return *column;
}

ZelString CZelMySQLPHPIndex::GetIndexName() const { return Info().GetName(); }
int CZelMySQLPHPIndex::GetPrimaryKey() const { return Info().GetPrimaryKey(); }
int CZelMySQLPHPIndex::GetUnique() const { return Info().GetUnique(); }
int CZelMySQLPHPIndex::GetFieldCount() const { return Info().GetFieldCount(); }

CZelIndexFieldInfo* CZelMySQLPHPIndex::GetField(int position) const {
  CZelIndexFieldInfo* column = Info().GetField(position);
  if (column == nullptr) throw CZelMySQLPHPException(kErrMemory);
  return column;
}

CZelIndexInfo* CZelMySQLPHPIndex::GetIndexInfo() const { return index_info_; }
int CZelMySQLPHPIndex::GetNullable(int position) const {
  return Column(Info(), position).GetNULLable();
}
int32_t CZelMySQLPHPIndex::GetSubPart(int position) const {
  return Column(Info(), position).GetSubPart();
}
int CZelMySQLPHPIndex::GetFullText() const { return Info().GetFullText(); }
ZelString CZelMySQLPHPIndex::GetPacked() const { return Info().GetPacked(); }

template <typename Change>
int CZelMySQLPHPIndex::Recreate(Change change, int reload) {
  if (index_info_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  CZelTableInfo* table_info = table_ != nullptr ? table_->GetTableInfo() : nullptr;
  if (table_info == nullptr) throw CZelMySQLPHPException(kErrMemory);
  // Its entry must still be in the list, under the name it had when the object was attached
  // (an address alone proves nothing: a new entry may reuse the memory of a dropped one).
  const auto& entries = table_info->Indexes;
  const bool listed = std::any_of(entries.begin(), entries.end(),
                                  [this](const auto& entry) { return entry.get() == index_info_; });
  // The order of the two tests matters: the search above compares addresses only, and GetName is
  // reached only when the entry is still in the list. Swapped, it would read a description that a
  // drop has already deleted.
  if (!listed || index_info_->GetName() != attached_name_) {
    throw CZelMySQLPHPException(kErrDeleteIndexNotFound);
  }
  // Info casts the description, which reads the object, so it has to come after the check that the
  // entry still exists.
  CZelMySQLPHPIndexInfo& index = Info();

  const ZelString old_name = index.GetName();
  std::unique_ptr<CZelMySQLPHPIndexInfo> copy(index.Clone(0));
  // A clone starts without an owner, and BuildQuery finds the field names through the owner;
  // without this an index with columns would throw.
  copy->SetTableInfo(table_info);
  change(*copy);
  // The new clause must be buildable before the drop is written: a drop without its add
  // would lose the index.
  copy->BuildQuery();

  // The drop uses the name saved before the change, because a rename has already altered the copy.
  // It comes before the add since MySQL refuses two indexes of one name on a table.
  table_->RemoveIndex(old_name, 1);
  // The drop deleted the description this object was attached to.
  index_info_ = nullptr;
  // Without a reload the object stays detached, and the next getter or setter that needs the
  // description throws kErrMemory.
  position_ = -1;
  table_->AddIndexEx(copy.get(), 1);
  // Attaching goes by name because the position has moved: changing the first of A, B, C leaves B,
  // C, A, so the index is now at 2 instead of 0.
  if (reload != 0) Create(table_, copy->GetName());
  return 1;
}

int CZelMySQLPHPIndex::SetIndexName(const ZelString& name, int reload) {
  return Recreate([&](CZelMySQLPHPIndexInfo& copy) { copy.SetName(name); }, reload);
}

int CZelMySQLPHPIndex::SetPrimaryKey(int primary_key, int reload) {
  return Recreate([&](CZelMySQLPHPIndexInfo& copy) { copy.SetPrimaryKey(primary_key); }, reload);
}

int CZelMySQLPHPIndex::SetUnique(int unique, int reload) {
  return Recreate([&](CZelMySQLPHPIndexInfo& copy) { copy.SetUnique(unique); }, reload);
}

int CZelMySQLPHPIndex::SetSubPart(int position, int32_t sub_part, int reload) {
  // The change is applied to the copy before anything is written: a missing column throws.
  return Recreate([&](CZelMySQLPHPIndexInfo& copy) { Column(copy, position).SetSubPart(sub_part); },
                  reload);
}

// The other flags are kept. A unique index given full text 1 is written as FULLTEXT KEY, and
// setting it back to 0 writes UNIQUE KEY again.
int CZelMySQLPHPIndex::SetFullText(int full_text, int reload) {
  return Recreate([&](CZelMySQLPHPIndexInfo& copy) { copy.SetFullText(full_text); }, reload);
}

int CZelMySQLPHPIndex::SetPacked(const ZelString& packed, int reload) {
  return Recreate([&](CZelMySQLPHPIndexInfo& copy) { copy.SetPacked(packed); }, reload);
}

CZelMySQLPHPDatabaseConnection* CZelMySQLPHPIndex::GetDatabaseConnection() const {
  return connection_;
}

CZelMySQLPHPTableSet* CZelMySQLPHPIndex::GetTableSet() const {
  return table_ != nullptr ? table_->GetTableSet() : nullptr;
}

CZelMySQLPHPTable* CZelMySQLPHPIndex::GetTable() const { return table_; }
