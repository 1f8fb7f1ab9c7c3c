/*
 * Checks, copies and compares a MySQL index and renders its key clause. BuildQuery walks the
 * columns in the order ColumnsInKeyOrder gives, and that order comes from asking MovesToFront
 * about each column. MovesToFront reads the owning table's fields and indexes at the moment of the
 * call, so the same index can render differently once its table changes. An index with columns
 * needs SetTableInfo before BuildQuery.
 */
#include "schema/mysql_index_info.h"

#include <algorithm>
#include <deque>

#include "frame/exception.h"
#include "model/database_info.h"
#include "model/table_info.h"
#include "schema/mysql_index_field_info.h"
#include "script/script_quoting.h"

namespace {

// The limit is inclusive: a name of size 64 passes GetCorrect, one of 65 gives teNameTooLong.
constexpr size_t kMaxNameLength = 64;

bool BeginsWith(const CZelIndexInfo& index, const ZelString& field_id) {
  return !index.Columns.empty() && index.Columns.front() != nullptr &&
         index.Columns.front()->GetFieldID() == field_id;
}

bool Holds(const CZelIndexInfo& index, const ZelString& field_id) {
  return std::any_of(index.Columns.begin(), index.Columns.end(), [&](const auto& column) {
    return column != nullptr && column->GetFieldID() == field_id;
  });
}

}  // namespace

CZelMySQLPHPIndexInfo::CZelMySQLPHPIndexInfo(const ZelString& name, int32_t primary_key,
                                             int32_t unique, int32_t full_text,
                                             const ZelString& packed)
    : primary_key_(primary_key), unique_(unique), full_text_(full_text), packed_(packed) {
  SetName(name);
}

// Members are listed by hand: one added to the class must be added here and in operator==, or
// Clone drops it without notice.
CZelMySQLPHPIndexInfo::CZelMySQLPHPIndexInfo(const CZelMySQLPHPIndexInfo& other)
    : CZelIndexInfo(other),
      primary_key_(other.primary_key_),
      unique_(other.unique_),
      full_text_(other.full_text_),
      packed_(other.packed_) {}

CZelMySQLPHPIndexInfo::~CZelMySQLPHPIndexInfo() = default;

DBTypes CZelMySQLPHPIndexInfo::GetDBType() const { return kDBTypeMySQLPHP; }

ZelTypeErrors CZelMySQLPHPIndexInfo::GetCorrect() const {
  const ZelString name = GetName();
  if (name.size() > kMaxNameLength) return teNameTooLong;
  const CZelTableInfo* table = GetTableInfo();
  if (table != nullptr) {
    for (const auto& column : Columns) {
      // A null column, or one whose field the table lacks, passes this check; BuildQuery is where
      // it throws.
      if (column == nullptr) continue;
      const CZelFieldInfo* field = table->GetFieldInfoByID(column->GetFieldID());
      if (field != nullptr && field->GetSelected() == 0) return teIndexFieldNotSelected;
    }
  }
  if (table == nullptr || table->GetDatabaseInfo() == nullptr) return teCorrect;
  if (zel::ContainsAnyOf(name, table->GetDatabaseInfo()->GetGarbageSymbols())) {
    return teInvalidSymbols;
  }
  return teCorrect;
}

CZelMySQLPHPIndexInfo* CZelMySQLPHPIndexInfo::Clone(int /*only_selected*/) const {
  return new CZelMySQLPHPIndexInfo(*this);
}

bool CZelMySQLPHPIndexInfo::operator==(const CZelObjectInfo& other) const {
  if (!CZelIndexInfo::operator==(other)) return false;
  if (other.GetDBType() != kDBTypeMySQLPHP) return false;
  const auto* index = dynamic_cast<const CZelMySQLPHPIndexInfo*>(&other);
  return index != nullptr && primary_key_ == index->primary_key_ && unique_ == index->unique_ &&
         full_text_ == index->full_text_ && packed_ == index->packed_;
}

bool CZelMySQLPHPIndexInfo::operator!=(const CZelObjectInfo& other) const {
  return !(*this == other);
}

int CZelMySQLPHPIndexInfo::GetPrimaryKey() const { return primary_key_; }
int CZelMySQLPHPIndexInfo::GetUnique() const { return unique_; }
void CZelMySQLPHPIndexInfo::SetPrimaryKey(int primary_key) { primary_key_ = primary_key; }
void CZelMySQLPHPIndexInfo::SetUnique(int unique) { unique_ = unique; }

// Example: `id` is auto-increment and the table lists a (x, id), then b (y, id), both selected and
// neither primary. For a, the loop records a as first holder and meets no index that begins with
// id, so the answer is true and a is written as (id, x). For b, a is already the first holder, so
// b stays (y, id).
bool CZelMySQLPHPIndexInfo::MovesToFront(const ZelString& field_id) const {
  const CZelTableInfo* table = GetTableInfo();
  if (table == nullptr || field_id.empty()) return false;
  const CZelFieldInfo* field = table->GetFieldInfoByID(field_id);
  if (field == nullptr || field->GetAutoIncrement() == 0) return false;
  if (BeginsWith(*this, field_id) || !Holds(*this, field_id)) return false;
  if (primary_key_ != 0) return true;
  const CZelIndexInfo* first_holder = nullptr;
  bool listed = false;
  for (const auto& index : table->Indexes) {
    // An index left out is not written (a table set writes a copy of the selected ones).
    if (index == nullptr || (index->GetSelected() == 0 && index.get() != this)) continue;
    // The scan goes on after this index is met, because a later index that begins with the column
    // still turns the answer to false.
    if (index.get() == this) {
      listed = true;
      if (first_holder == nullptr) first_holder = this;
      continue;
    }
    // The primary key takes the column first wherever it holds it.
    if (BeginsWith(*index, field_id) || (index->GetPrimaryKey() != 0 && Holds(*index, field_id))) {
      return false;
    }
    if (first_holder == nullptr && Holds(*index, field_id)) first_holder = index.get();
  }
  // An index outside the list moves the column only when no index considered holds it. AddIndexEx
  // is such a case: it builds the clause before appending its copy.
  return listed ? first_holder == this : first_holder == nullptr;
}

std::vector<const CZelIndexFieldInfo*> CZelMySQLPHPIndexInfo::ColumnsInKeyOrder() const {
  std::deque<const CZelIndexFieldInfo*> columns;
  for (const auto& column : Columns) {
    if (column != nullptr && MovesToFront(column->GetFieldID())) {
      // Each moved column goes before those moved earlier: if b and c of (a, b, c) move, the
      // result is (c, b, a). Null entries stay in the list so that BuildQuery can reject them.
      columns.push_front(column.get());
    } else {
      columns.push_back(column.get());
    }
  }
  return {columns.begin(), columns.end()};
}

ZelString CZelMySQLPHPIndexInfo::BuildQuery() const {
  const CZelTableInfo* table = GetTableInfo();
  ZelString list;
  for (const CZelIndexFieldInfo* column : ColumnsInKeyOrder()) {
    const CZelFieldInfo* field = table != nullptr && column != nullptr
                                     ? table->GetFieldInfoByID(column->GetFieldID())
                                     : nullptr;
    if (field == nullptr) throw CZelMySQLPHPException(kErrMemory);
    const auto* mysql_column = dynamic_cast<const CZelMySQLPHPIndexFieldInfo*>(column);
    const int32_t sub_part = mysql_column != nullptr ? mysql_column->GetSubPart() : 0;
    const int32_t order = mysql_column != nullptr ? mysql_column->GetOrder() : 1;
    if (!list.empty()) list += u',';
    // The name is read from the table's field, found by ID, since a column made from a field ID
    // has an empty field name.
    list += zel::BackquoteIdentifier(field->GetName());
    if (sub_part != 0) {
      list += u'(';
      list += zel::ToText(sub_part);
      list += u')';
    }
    // SubPart 10 with Order 0 on field `name` gives "`name`(10) DESC".
    list += order != 0 ? u" ASC" : u" DESC";
  }
  if (primary_key_ != 0) return u"PRIMARY KEY (" + list + u")";
  const ZelString name = zel::BackquoteIdentifier(GetName());
  if (full_text_ != 0) return u"FULLTEXT KEY " + name + u" (" + list + u")";
  if (unique_ != 0) return u"UNIQUE KEY " + name + u" (" + list + u")";
  return u"KEY " + name + u" (" + list + u")";
}
