/*
 * Gives a column pair its MySQL kind, and adds that kind to the framework's comparison of pairs.
 */
#include "schema/mysql_foreign_key_field_info.h"

CZelMySQLPHPForeignKeyFieldInfo::CZelMySQLPHPForeignKeyFieldInfo(const ZelString& field_id,
                                                                 const ZelString& ref_field_id)
    : CZelForeignKeyFieldInfo(field_id, ref_field_id) {}

CZelMySQLPHPForeignKeyFieldInfo* CZelMySQLPHPForeignKeyFieldInfo::Clone() const {
  return new CZelMySQLPHPForeignKeyFieldInfo(*this);
}

DBTypes CZelMySQLPHPForeignKeyFieldInfo::GetDBType() const { return kDBTypeMySQLPHP; }

bool CZelMySQLPHPForeignKeyFieldInfo::operator==(const CZelForeignKeyFieldInfo& other) const {
  // The kind is tested first, so equal names in another driver's pair do not match. The qualified
  // call runs the base comparison directly; a plain == would enter this override again.
  return other.GetDBType() == kDBTypeMySQLPHP && CZelForeignKeyFieldInfo::operator==(other);
}

bool CZelMySQLPHPForeignKeyFieldInfo::operator!=(const CZelForeignKeyFieldInfo& other) const {
  return !(*this == other);
}
