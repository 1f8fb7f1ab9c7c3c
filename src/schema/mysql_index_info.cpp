/*
 * Describes one MySQL index and turns it into the key clause used in statements. Columns hold only
 * field IDs, so both GetCorrect and BuildQuery look up the real fields in the owning table;
 * SetTableInfo must therefore come before BuildQuery on an index with columns. GetCorrect reports
 * problems as a code, while BuildQuery throws when a column cannot be resolved.
 */
#include "schema/mysql_index_info.h"

#include <deque>

#include "frame/exception.h"
#include "model/database_info.h"
#include "model/table_info.h"
#include "schema/mysql_index_field_info.h"
#include "script/script_quoting.h"

namespace {

// MySQL's limit for identifiers. A name of exactly 64 passes, one of 65 gives teNameTooLong.
constexpr size_t kMaxNameLength = 64;

}  // namespace

CZelMySQLPHPIndexInfo::CZelMySQLPHPIndexInfo(const ZelString& name, int32_t primary_key,
                                             int32_t unique, int32_t full_text,
                                             const ZelString& packed)
    : primary_key_(primary_key), unique_(unique), full_text_(full_text), packed_(packed) {
  SetName(name);
}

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
      if (column == nullptr) continue;
      const CZelFieldInfo* field = table->GetFieldInfoByID(column->GetFieldID());
      // Only a field that exists and is deselected is reported here. A column whose field is
      // missing passes this check, but BuildQuery throws for it.
      if (field != nullptr && field->GetSelected() == 0) return teIndexFieldNotSelected;
    }
  }
  // The symbols to look for belong to the database, so without one the name cannot be checked
  // further.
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
  // The framework's comparison covers the columns; the flags and Packed are compared only once
  // that has succeeded and the other object is known to be of this kind.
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

ZelString CZelMySQLPHPIndexInfo::BuildQuery() const {
  const CZelTableInfo* table = GetTableInfo();
  // Auto-increment columns go to the front as they are reached (so the last of several ends
  // up first); the others keep their order.
  std::deque<ZelString> columns;
  for (const auto& column : Columns) {
    const CZelFieldInfo* field =
        table != nullptr && column != nullptr ? table->GetFieldInfoByID(column->GetFieldID())
                                              : nullptr;
    // Three cases meet here: no owning table, an empty column entry, and a field ID the table does
    // not know. Throwing keeps a clause with a missing column from being written.
    if (field == nullptr) throw CZelMySQLPHPException(kErrMemory);
    const auto* mysql_column = dynamic_cast<const CZelMySQLPHPIndexFieldInfo*>(column.get());
    const int32_t sub_part = mysql_column != nullptr ? mysql_column->GetSubPart() : 0;
    const int32_t order = mysql_column != nullptr ? mysql_column->GetOrder() : 1;
    ZelString text = zel::BackquoteIdentifier(field->GetName());
    // Zero means the whole column, so no length is written: a prefix of 10 on name gives
    // `name`(10) ASC, a prefix of 0 gives `name` ASC.
    if (sub_part != 0) {
      text += u'(';
      text += zel::ToText(sub_part);
      text += u')';
    }
    text += order != 0 ? u" ASC" : u" DESC";
    // InnoDB expects an auto-increment column to lead an index. With columns a, id, b and id
    // auto-increment, the list becomes id, a, b.
    if (field->GetAutoIncrement() != 0) {
      columns.push_front(std::move(text));
    } else {
      columns.push_back(std::move(text));
    }
  }
  ZelString list;
  for (const ZelString& column : columns) {
    if (!list.empty()) list += u',';
    list += column;
  }
  // The tests run from the strongest kind to the weakest, so an index with both the primary and
  // the unique flag is written as PRIMARY KEY, which carries no name.
  if (primary_key_ != 0) return u"PRIMARY KEY (" + list + u")";
  const ZelString name = zel::BackquoteIdentifier(GetName());
  if (full_text_ != 0) return u"FULLTEXT KEY " + name + u" (" + list + u")";
  if (unique_ != 0) return u"UNIQUE KEY " + name + u" (" + list + u")";
  return u"KEY " + name + u" (" + list + u")";
}
