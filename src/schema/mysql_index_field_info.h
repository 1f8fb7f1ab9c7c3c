// One column of a MySQL index: the framework's column with its sort order, its nullability
// and its prefix length in the key.
#pragma once

#include <cstdint>

#include "model/index_field_info.h"

class CZelMySQLPHPIndexFieldInfo : public CZelIndexFieldInfo {
 public:
  // No field; ascending, nullable, the whole column (SubPart 0).
  CZelMySQLPHPIndexFieldInfo() = default;
  // `field_id` is the ID of the indexed field of the owning table (the field name stays
  // empty). `order` nonzero is ascending, 0 descending; `sub_part` 0 is the whole column.
  CZelMySQLPHPIndexFieldInfo(const ZelString& field_id, int32_t order, int32_t nullable,
                             int32_t sub_part);
  CZelMySQLPHPIndexFieldInfo(const CZelMySQLPHPIndexFieldInfo& other) = default;
  CZelMySQLPHPIndexFieldInfo& operator=(const CZelMySQLPHPIndexFieldInfo& other) = default;
  ~CZelMySQLPHPIndexFieldInfo() override = default;

  // A copy with both texts and the three numbers; the caller owns it.
  CZelMySQLPHPIndexFieldInfo* Clone() const override;
  // 4, this driver's kind.
  DBTypes GetDBType() const override;
  // True when `other` is a MySQL column with the same Order, NULLable and SubPart; the field
  // name and ID are not compared.
  bool operator==(const CZelIndexFieldInfo& other) const override;
  bool operator!=(const CZelIndexFieldInfo& other) const override;

  int32_t GetOrder() const { return order_; }
  void SetOrder(int32_t order) { order_ = order; }
  // Carried and compared; not written into any statement.
  int32_t GetNULLable() const { return nullable_; }
  void SetNULLable(int32_t nullable) { nullable_ = nullable; }
  int32_t GetSubPart() const { return sub_part_; }
  void SetSubPart(int32_t sub_part) { sub_part_ = sub_part; }

 private:
  int32_t order_ = 1;
  int32_t nullable_ = 1;
  int32_t sub_part_ = 0;
};
