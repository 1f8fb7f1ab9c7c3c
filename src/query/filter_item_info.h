// One condition of a row filter: the source name of the field it tests, two integer codes
// whose meaning belongs to the database's own filter classes, and a value.
#pragma once

#include <cstdint>
#include <memory>

#include "model/serializer.h"
#include "platform/text.h"

class CZelVariant;

class CZelFilterItemInfo {
 public:
  // Empty FieldID, codes 0, an empty (NULL) value, no data.
  CZelFilterItemInfo();
  // Data starts null; the value is copied.
  CZelFilterItemInfo(const ZelString& field_id, int32_t condition, const CZelVariant& value,
                     int32_t condition_add);
  // Copies the four fields and the data pointer.
  CZelFilterItemInfo(const CZelFilterItemInfo& other);
  CZelFilterItemInfo& operator=(const CZelFilterItemInfo& other) = delete;
  // Virtual so that the filter deletes conditions through this base. Clears the data
  // pointer (which it does not own).
  virtual ~CZelFilterItemInfo();

  // The condition as statement text, supplied by each database's condition class.
  virtual ZelString BuildConditionSQL() const = 0;
  // Writes "FieldID", "Condition", "ConditionAdd" and the value in a section "Value"
  // (create 1), inside the section that the filter opened for this condition.
  virtual void Serialize(CZelSerializer& serializer) const;
  // Reads what Serialize writes; missing keys read as empty text and 0.
  virtual void UnSerialize(CZelSerializer& serializer);
  // A new condition of the same class; the caller owns it.
  virtual CZelFilterItemInfo* Clone() const = 0;

  // Replaces FieldID, Condition, Value and ConditionAdd.
  void Set(const ZelString& field_id, int32_t condition, const CZelVariant& value,
           int32_t condition_add);
  // The source name of the tested field.
  const ZelString& GetFieldID() const { return field_id_; }
  void SetFieldID(const ZelString& field_id) { field_id_ = field_id; }
  int32_t GetCondition() const { return condition_; }
  void SetCondition(int32_t condition) { condition_ = condition; }
  int32_t GetConditionAdd() const { return condition_add_; }
  void SetConditionAdd(int32_t condition_add) { condition_add_ = condition_add; }
  const CZelVariant& GetValue() const;
  CZelVariant& GetValue();
  void SetValue(const CZelVariant& value);
  // A pointer a user may attach; never owned or read here, carried by copies, not saved.
  void* GetData() const { return data_; }
  void SetData(void* data) { data_ = data; }

 private:
  ZelString field_id_;
  int32_t condition_ = 0;
  int32_t condition_add_ = 0;
  std::unique_ptr<CZelVariant> value_;  // never null
  void* data_ = nullptr;
};
