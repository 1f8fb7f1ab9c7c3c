// One column of a table: the link to its owning table info and the abstract column-type
// interface that every target driver implements.
#pragma once

#include <cstdint>

#include "model/source_fild_info.h"

class CZelTableInfo;
class CZelVariant;

class CZelFieldInfo : public CZelSourceFildInfo {
 public:
  // No owner.
  CZelFieldInfo() = default;
  // Copies the object-info part; the copy has no owner. The int is not used.
  CZelFieldInfo(const CZelFieldInfo& other, int only_selected = 0);

  // Stores the flag, then tells the owning table, if there is one (its UpdateSelected).
  void SetSelected(int selected) override;
  CZelFieldInfo* Clone(int only_selected) const override = 0;

  // The owning table, not owned; null until the table sets it.
  virtual CZelTableInfo* GetTableInfo() const;
  virtual void SetTableInfo(CZelTableInfo* table);
  // Whether the type takes a length, must have one, takes a scale, may have a default.
  virtual int HaveLength() const = 0;
  virtual int NeedLength() const = 0;
  virtual int HaveScale() const = 0;
  virtual int HaveDefault() const = 0;
  // Complete target type text.
  virtual ZelString GetSQLTypeString() const = 0;
  // Source type text.
  virtual ZelString GetSrcTypeString() const = 0;
  virtual void SetSrcTypeString(const ZelString& type) = 0;
  // Abstract kind of the column's data.
  virtual DataTypes GetDataType() const = 0;
  // Target type word, length and scale.
  virtual ZelString GetSQLType() const = 0;
  virtual int32_t GetSQLLength() const = 0;
  virtual int32_t GetSQLScale() const = 0;
  // The default value, owned by the field info; valid until the default changes.
  virtual CZelVariant* GetDefault() const = 0;
  virtual int GetNULLable() const = 0;
  virtual int GetUnsigned() const = 0;
  virtual int GetAutoIncrement() const = 0;
  // The base has no collation: an empty text.
  virtual ZelString GetCollate() const;
  virtual void SetSQLType(const ZelString& type) = 0;
  virtual void SetSQLLength(int32_t length) = 0;
  virtual void SetSQLScale(int32_t scale) = 0;
  // Default from a text; the second text is for the driver.
  virtual void SetDefault(const ZelString& value, const ZelString& extra) = 0;
  // Default from a variant (not taken over; may be null); the text is for the driver.
  virtual void SetDefault(const CZelVariant* value, const ZelString& extra) = 0;
  virtual void SetNULLable(int nullable) = 0;
  virtual void SetUnsigned(int is_unsigned) = 0;
  virtual void SetAutoIncrement(int auto_increment) = 0;
  // The base ignores its argument.
  virtual void SetCollate(const ZelString& collate);

 private:
  CZelTableInfo* table_info_ = nullptr;
};
