// One column pair of a foreign key: the referencing field of the owning table and the field
// it references in the referenced table, each by name and by run-time ID.
#pragma once

#include "model/db_types.h"
#include "platform/text.h"

class CZelForeignKeyFieldInfo {
 public:
  // Four empty texts.
  CZelForeignKeyFieldInfo() = default;
  // Sets the two IDs; the names stay empty.
  CZelForeignKeyFieldInfo(const ZelString& field_id, const ZelString& ref_field_id);
  CZelForeignKeyFieldInfo(const CZelForeignKeyFieldInfo& other) = default;
  CZelForeignKeyFieldInfo& operator=(const CZelForeignKeyFieldInfo& other) = default;

  // A new pair of the same class with the same contents; the caller owns it.
  virtual CZelForeignKeyFieldInfo* Clone() const = 0;
  // The driver's kind; 0 here.
  virtual DBTypes GetDBType() const;
  // Equal when both field names and both referenced field names match without regard to
  // case (IDs are run-time values and are not compared).
  virtual bool operator==(const CZelForeignKeyFieldInfo& other) const;
  virtual bool operator!=(const CZelForeignKeyFieldInfo& other) const;
  // Virtual so that the owning foreign key deletes pairs through this base.
  virtual ~CZelForeignKeyFieldInfo();

  ZelString GetFieldID() const;
  ZelString GetRefFieldID() const;
  ZelString GetFieldName() const;
  ZelString GetRefFieldName() const;
  void SetFieldID(const ZelString& field_id);
  void SetRefFieldID(const ZelString& ref_field_id);
  // Filled by the host; UpdateLinks derives the IDs from them.
  void SetFieldName(const ZelString& field_name);
  void SetRefFieldName(const ZelString& ref_field_name);

 private:
  ZelString field_id_;
  ZelString ref_field_id_;
  ZelString field_name_;
  ZelString ref_field_name_;
};
