/*
 * Supplies the MySQL side of a database info: the name check, cloning, and the engine and
 * character set lists offered for its tables. The engine list is rebuilt by its getter, while the
 * character sets are plain state that callers fill through the non-const getter and that copies
 * carry along.
 */
#include "mysqltypes/mysql_database_info.h"

CZelMySQLPHPDatabaseInfo::CZelMySQLPHPDatabaseInfo() = default;

CZelMySQLPHPDatabaseInfo::CZelMySQLPHPDatabaseInfo(const CZelMySQLPHPDatabaseInfo& other,
                                                   int only_selected)
    : CZelDatabaseInfo(other, only_selected), char_sets_(other.char_sets_) {}

DBTypes CZelMySQLPHPDatabaseInfo::GetDBType() const { return kDBTypeMySQLPHP; }

ZelTypeErrors CZelMySQLPHPDatabaseInfo::GetCorrect() const {
  return zel::ContainsAnyOf(GetName(), GetGarbageSymbols()) ? teInvalidSymbols : teCorrect;
}

CZelMySQLPHPDatabaseInfo* CZelMySQLPHPDatabaseInfo::Clone(int only_selected) const {
  return new CZelMySQLPHPDatabaseInfo(*this, only_selected);
}

bool CZelMySQLPHPDatabaseInfo::operator==(const CZelObjectInfo& other) const {
  return !CZelDatabaseInfo::operator!=(other);
}

bool CZelMySQLPHPDatabaseInfo::operator!=(const CZelObjectInfo& other) const {
  return !(*this == other);
}

const std::vector<ZelString>& CZelMySQLPHPDatabaseInfo::GetSupportedTableTypes() {
  // Every call overwrites the member, which is why the copy constructor need not carry it over.
  table_types_ = {u"InnoDB", u"MyISAM", u"HEAP", u"BDB", u"ISAM"};
  return table_types_;
}

std::vector<ZelString>& CZelMySQLPHPDatabaseInfo::GetSupportedCharSets() { return char_sets_; }

const std::vector<ZelString>& CZelMySQLPHPDatabaseInfo::GetSupportedCharSets() const {
  return char_sets_;
}
