// A column that a query reads, with table (or alias) and column as written in the source
// statement. The library reads only the two names and copies the rest.
#pragma once

#include <cstdint>

#include "platform/text.h"

class CFieldObject {
 public:
  CFieldObject() = default;
  CFieldObject(const ZelString& table_name, const ZelString& field_name)
      : table_name_(table_name), field_name_(field_name) {}
  // Copies all six fields.
  CFieldObject(const CFieldObject& other) = default;
  CFieldObject& operator=(const CFieldObject& other) = default;
  virtual ~CFieldObject() = default;

  // Table or alias as written; empty when the column was written alone.
  ZelString GetTableName() const { return table_name_; }
  void SetTableName(const ZelString& name) { table_name_ = name; }
  // Column as written; "*" for all columns.
  ZelString GetFieldName() const { return field_name_; }
  void SetFieldName(const ZelString& name) { field_name_ = name; }
  // Values of the host's statement reader, carried by copies only.
  ZelString GetAuxName() const { return aux_name_; }
  void SetAuxName(const ZelString& name) { aux_name_ = name; }
  int32_t GetAuxNumber1() const { return aux_number1_; }
  void SetAuxNumber1(int32_t number) { aux_number1_ = number; }
  int32_t GetAuxNumber2() const { return aux_number2_; }
  void SetAuxNumber2(int32_t number) { aux_number2_ = number; }
  ZelString GetAuxText() const { return aux_text_; }
  void SetAuxText(const ZelString& text) { aux_text_ = text; }

 private:
  ZelString table_name_;
  ZelString field_name_;
  ZelString aux_name_;
  int32_t aux_number1_ = 0;
  int32_t aux_number2_ = 0;
  ZelString aux_text_;
};
