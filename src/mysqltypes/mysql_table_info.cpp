/*
 * Adds the engine and character set to what the base table info does. Copying, saving, loading and
 * taking over another table each run the base part first and then handle the two option fields.
 * The two copy flags are coupled through their setters, which call each other in one direction
 * each.
 */
#include "mysqltypes/mysql_table_info.h"

#include "model/database_info.h"

CZelMySQLPHPTableInfo::CZelMySQLPHPTableInfo() = default;

CZelMySQLPHPTableInfo::CZelMySQLPHPTableInfo(const CZelMySQLPHPTableInfo& other, int only_selected)
    : CZelTableInfo(other, only_selected),
      table_type_(other.table_type_),
      char_set_(other.char_set_) {}

DBTypes CZelMySQLPHPTableInfo::GetDBType() const { return kDBTypeMySQLPHP; }

ZelTypeErrors CZelMySQLPHPTableInfo::GetCorrect() const {
  const CZelDatabaseInfo* database = GetDatabaseInfo();
  if (database != nullptr && zel::ContainsAnyOf(GetName(), database->GetGarbageSymbols())) {
    return teInvalidSymbols;
  }
  return teCorrect;
}

void CZelMySQLPHPTableInfo::SetCopyStructure(int copy) {
  CZelTableInfo::SetCopyStructure(copy);
  // The mutual calls stop here: SetCopyData(0) does not call back, because it touches the
  // structure flag only for a nonzero value.
  if (!copy) SetCopyData(0);
}

void CZelMySQLPHPTableInfo::SetCopyData(int copy) {
  CZelTableInfo::SetCopyData(copy);
  // Clearing leaves the structure flag alone, so a table can still be created without its rows.
  if (copy) SetCopyStructure(1);
}

void CZelMySQLPHPTableInfo::Serialize(CZelSerializer& serializer) const {
  CZelTableInfo::Serialize(serializer);
  serializer.OpenSection(u"MySQLPHP", 1);
  serializer.WriteString(u"TableType", table_type_, 0);
  serializer.WriteString(u"CharSet", char_set_, 0);
  serializer.CloseSection();
}

void CZelMySQLPHPTableInfo::UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) {
  CZelTableInfo::UnSerialize(serializer, factory);
  // Serialize writes only "MySQLPHP", so options loaded from a "MySQL" section move to the newer
  // name at the next save.
  serializer.OpenSection(serializer.SectionExists(u"MySQL") ? u"MySQL" : u"MySQLPHP", 0);
  table_type_ = serializer.ReadString(u"TableType", ZelString(), 0);
  char_set_ = serializer.ReadString(u"CharSet", ZelString(), 0);
  serializer.CloseSection();
}

void CZelMySQLPHPTableInfo::Configure(const CZelTableInfo& source, DBTypes kind) {
  CZelTableInfo::Configure(source, kind);
  if (const auto* mysql = dynamic_cast<const CZelMySQLPHPTableInfo*>(&source)) {
    table_type_ = mysql->table_type_;
    char_set_ = mysql->char_set_;
  }
}

CZelMySQLPHPTableInfo* CZelMySQLPHPTableInfo::Clone(int only_selected) const {
  return new CZelMySQLPHPTableInfo(*this, only_selected);
}

// The operator below negates this one, so a change here changes both answers.
bool CZelMySQLPHPTableInfo::operator==(const CZelObjectInfo& other) const {
  return !CZelTableInfo::operator!=(other);
}

bool CZelMySQLPHPTableInfo::operator!=(const CZelObjectInfo& other) const {
  return !(*this == other);
}

ZelString CZelMySQLPHPTableInfo::GetTableType() const { return table_type_; }

void CZelMySQLPHPTableInfo::SetTableType(const ZelString& table_type) { table_type_ = table_type; }

ZelString CZelMySQLPHPTableInfo::GetCharSet() const { return char_set_; }

void CZelMySQLPHPTableInfo::SetCharSet(const ZelString& char_set) { char_set_ = char_set; }
