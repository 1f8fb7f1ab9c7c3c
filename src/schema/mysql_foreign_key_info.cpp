#include "schema/mysql_foreign_key_info.h"

#include "model/database_info.h"
#include "model/table_info.h"
#include "schema/mysql_index_field_info.h"
#include "script/script_quoting.h"

namespace {

// A name of exactly 64 units passes; 65 gives teNameTooLong.
constexpr size_t kMaxNameLength = 64;

}  // namespace

namespace zel {

ZelString ForeignActionWord(ForeignActions action) {
  switch (action) {
    case faNoAction:
      return u"NO ACTION";
    case faRestrict:
      return u"RESTRICT";
    case faCascade:
      return u"CASCADE";
    case faSetNull:
      return u"SET NULL";
    case faSetDefault:
      return u"SET DEFAULT";
  }
  // Reached for a value other than the five above, which gives an empty word.
  return ZelString();
}

}  // namespace zel

// The members are copied by hand, so a new one must be added here too; otherwise Clone, and with
// it each setter of the foreign-key object, would lose its value.
CZelMySQLPHPForeignKeyInfo::CZelMySQLPHPForeignKeyInfo(const CZelMySQLPHPForeignKeyInfo& other)
    : CZelForeignKeyInfo(other),
      action_update_(other.action_update_),
      action_delete_(other.action_delete_) {}

CZelMySQLPHPForeignKeyInfo::~CZelMySQLPHPForeignKeyInfo() = default;

DBTypes CZelMySQLPHPForeignKeyInfo::GetDBType() const { return kDBTypeMySQLPHP; }

ZelTypeErrors CZelMySQLPHPForeignKeyInfo::GetCorrect() const {
  const ZelString name = GetName();
  if (name.size() > kMaxNameLength) return teNameTooLong;
  const CZelTableInfo* table = GetTableInfo();
  // Without a table there is nothing to look up, so a key that is not yet attached is judged by
  // its name length alone. A table without a database ends the check early in the same way further
  // down.
  if (table == nullptr) return teCorrect;
  if (zel::EqualsNoCase(table->GetID(), GetRefTableID()) && GetSelected() != 0) {
    return teSelfReference;
  }
  const CZelDatabaseInfo* database = table->GetDatabaseInfo();
  if (database == nullptr) return teCorrect;
  const CZelTableInfo* referenced = database->FindTableInfoByID(GetRefTableID());

  for (const auto& pair : Columns) {
    if (pair == nullptr) continue;
    const CZelFieldInfo* field = table->GetFieldInfoByID(pair->GetFieldID());
    const CZelFieldInfo* ref_field =
        referenced != nullptr ? referenced->GetFieldInfoByID(pair->GetRefFieldID()) : nullptr;
    if ((field != nullptr && field->GetSelected() == 0) ||
        (ref_field != nullptr && ref_field->GetSelected() == 0)) {
      return teForeignFieldNotSelected;
    }

    // The referenced column needs a selected index of the referenced table; a text column
    // indexed by a prefix must be indexed by its whole length (or without prefix).
    bool in_selected_index = false;
    if (referenced != nullptr) {
      for (const auto& index : referenced->Indexes) {
        if (index == nullptr) continue;
        const CZelIndexFieldInfo* column = index->GetFieldByID(pair->GetRefFieldID());
        if (column == nullptr) continue;
        if (index->GetSelected() != 0) in_selected_index = true;
        const CZelFieldInfo* column_field = referenced->GetFieldInfoByID(column->GetFieldID());
        const auto* mysql_column = dynamic_cast<const CZelMySQLPHPIndexFieldInfo*>(column);
        if (column_field == nullptr || mysql_column == nullptr) continue;
        const int32_t sub_part = mysql_column->GetSubPart();
        // For a text column of length 40, a prefix of 10 is a mismatch, while 40 or 0, meaning no
        // prefix, passes.
        if (column_field->GetDataType() == dtString && sub_part != 0 &&
            sub_part != column_field->GetLength()) {
          return teSubPartMismatch;
        }
      }
    }
    if (!in_selected_index) return teNoReferencedIndex;
  }

  // The forbidden symbols come from the database, so this test has to wait until one is known to
  // exist.
  if (zel::ContainsAnyOf(name, database->GetGarbageSymbols())) return teInvalidSymbols;
  if (HaveCycle() != 0) return teForeignKeyCycle;
  return teCorrect;
}

// The argument is ignored: a copy is complete whichever value is passed.
CZelMySQLPHPForeignKeyInfo* CZelMySQLPHPForeignKeyInfo::Clone(int /*only_selected*/) const {
  return new CZelMySQLPHPForeignKeyInfo(*this);
}

bool CZelMySQLPHPForeignKeyInfo::operator==(const CZelObjectInfo& other) const {
  return CZelForeignKeyInfo::operator==(other);
}

bool CZelMySQLPHPForeignKeyInfo::operator!=(const CZelObjectInfo& other) const {
  return !(*this == other);
}

ForeignActions CZelMySQLPHPForeignKeyInfo::GetActionUpdate() const { return action_update_; }
ForeignActions CZelMySQLPHPForeignKeyInfo::GetActionDelete() const { return action_delete_; }
void CZelMySQLPHPForeignKeyInfo::SetActionUpdate(ForeignActions action) { action_update_ = action; }
void CZelMySQLPHPForeignKeyInfo::SetActionDelete(ForeignActions action) { action_delete_ = action; }

ZelString CZelMySQLPHPForeignKeyInfo::MySQLBuildQuery() const {
  const CZelTableInfo* table = GetTableInfo();
  if (table == nullptr || table->GetDatabaseInfo() == nullptr) return ZelString();
  const CZelTableInfo* referenced = table->GetDatabaseInfo()->FindTableInfoByID(GetRefTableID());
  if (referenced == nullptr) return ZelString();

  ZelString fields;
  ZelString ref_fields;
  for (const auto& pair : Columns) {
    if (pair == nullptr) return ZelString();
    const CZelFieldInfo* field = table->GetFieldInfoByID(pair->GetFieldID());
    const CZelFieldInfo* ref_field = referenced->GetFieldInfoByID(pair->GetRefFieldID());
    if (field == nullptr || ref_field == nullptr) return ZelString();
    if (!fields.empty()) {
      fields += u',';
      ref_fields += u',';
    }
    fields += zel::BackquoteIdentifier(field->GetName());
    ref_fields += zel::BackquoteIdentifier(ref_field->GetName());
  }
  return u"CONSTRAINT " + zel::BackquoteIdentifier(GetName()) + u" FOREIGN KEY (" + fields +
         u") REFERENCES " + zel::BackquoteIdentifier(referenced->GetName()) + u" (" + ref_fields +
         u") ON DELETE " + zel::ForeignActionWord(action_delete_) + u" ON UPDATE " +
         zel::ForeignActionWord(action_update_);
}
