// One column of an index: the name of the table field it indexes and that field's run-time
// ID, through which every lookup of the column's field goes.
#pragma once

#include "model/db_types.h"
#include "platform/text.h"

class CZelIndexFieldInfo {
 public:
  // Both texts empty.
  CZelIndexFieldInfo() = default;
  // Sets the field ID; the field name stays empty.
  explicit CZelIndexFieldInfo(const ZelString& field_id);
  CZelIndexFieldInfo(const CZelIndexFieldInfo& other) = default;
  CZelIndexFieldInfo& operator=(const CZelIndexFieldInfo& other) = default;

  virtual ZelString GetFieldName() const;
  // A new column of the same class with the same contents; the caller owns it.
  virtual CZelIndexFieldInfo* Clone() const = 0;
  // The driver's kind; 0 here.
  virtual DBTypes GetDBType() const;
  virtual bool operator==(const CZelIndexFieldInfo& other) const = 0;
  virtual bool operator!=(const CZelIndexFieldInfo& other) const = 0;
  // Virtual so that the owning index deletes columns through this base.
  virtual ~CZelIndexFieldInfo();

  ZelString GetFieldID() const;
  void SetFieldID(const ZelString& field_id);
  // Filled by the host; UpdateLinks derives the ID from it.
  void SetFieldName(const ZelString& field_name);

 private:
  ZelString field_name_;
  ZelString field_id_;
};
