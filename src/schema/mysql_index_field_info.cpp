/*
 * Holds the MySQL part of one index column, three numbers beside the framework's field ID, and
 * copies and compares it. The index clause reads order and prefix length from here.
 */
#include "schema/mysql_index_field_info.h"

CZelMySQLPHPIndexFieldInfo::CZelMySQLPHPIndexFieldInfo(const ZelString& field_id, int32_t order,
                                                       int32_t nullable, int32_t sub_part)
    : CZelIndexFieldInfo(field_id), order_(order), nullable_(nullable), sub_part_(sub_part) {}

CZelMySQLPHPIndexFieldInfo* CZelMySQLPHPIndexFieldInfo::Clone() const {
  return new CZelMySQLPHPIndexFieldInfo(*this);
}

DBTypes CZelMySQLPHPIndexFieldInfo::GetDBType() const { return kDBTypeMySQLPHP; }

bool CZelMySQLPHPIndexFieldInfo::operator==(const CZelIndexFieldInfo& other) const {
  // The cast to a pointer yields null for another driver's column, which makes the comparison
  // false instead of throwing.
  const auto* column = dynamic_cast<const CZelMySQLPHPIndexFieldInfo*>(&other);
  return column != nullptr && order_ == column->order_ && nullable_ == column->nullable_ &&
         sub_part_ == column->sub_part_;
}

bool CZelMySQLPHPIndexFieldInfo::operator!=(const CZelIndexFieldInfo& other) const {
  return !(*this == other);
}
