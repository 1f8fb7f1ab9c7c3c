// One column pair of a MySQL foreign key: the referencing field of the owning table and the
// field it references.
#pragma once

#include "model/foreign_key_field_info.h"

class CZelMySQLPHPForeignKeyFieldInfo : public CZelForeignKeyFieldInfo {
 public:
  // Four empty texts.
  CZelMySQLPHPForeignKeyFieldInfo() = default;
  // The IDs of the referencing and the referenced field; the names stay empty.
  CZelMySQLPHPForeignKeyFieldInfo(const ZelString& field_id, const ZelString& ref_field_id);
  CZelMySQLPHPForeignKeyFieldInfo(const CZelMySQLPHPForeignKeyFieldInfo& other) = default;
  CZelMySQLPHPForeignKeyFieldInfo& operator=(const CZelMySQLPHPForeignKeyFieldInfo& other) =
      default;
  ~CZelMySQLPHPForeignKeyFieldInfo() override = default;

  // A copy with the four texts; the caller owns it.
  CZelMySQLPHPForeignKeyFieldInfo* Clone() const override;
  // 4, this driver's kind.
  DBTypes GetDBType() const override;
  // True when `other` is a MySQL pair and the framework comparison holds (both field names
  // and both referenced field names match without regard to case).
  bool operator==(const CZelForeignKeyFieldInfo& other) const override;
  bool operator!=(const CZelForeignKeyFieldInfo& other) const override;
};
