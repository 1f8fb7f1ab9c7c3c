// One index of a table, independent of the target database: its columns in key order, each
// linked to a field of the owning table by the field's run-time ID.
#pragma once

#include <memory>
#include <vector>

#include "model/index_field_info.h"
#include "model/object_info.h"

class CZelTableInfo;

class CZelIndexInfo : public CZelObjectInfo {
 public:
  // No owner, no columns.
  CZelIndexInfo() = default;
  // Copies the object-info part and appends a Clone of every column in order; the copy has
  // no owner until SetTableInfo.
  CZelIndexInfo(const CZelIndexInfo& other);
  CZelIndexInfo& operator=(const CZelIndexInfo& other) = delete;
  ~CZelIndexInfo() override;

  // Stores the flag, then makes the owning table, if there is one, recompute its selection.
  void SetSelected(int selected) override;
  CZelIndexInfo* Clone(int only_selected) const override = 0;
  // Compares the columns through the two owning tables (by field name): a column whose
  // field is missing from this side's table is ignored, one whose field is missing from the
  // other side makes them unequal. Without an owner on this side: equal. The name and the
  // flags are not compared; drivers add them.
  bool operator==(const CZelObjectInfo& other) const override;
  // The negation of this class's operator==.
  bool operator!=(const CZelObjectInfo& other) const override;

  // The owning table, not owned (null after construction and in copies).
  virtual CZelTableInfo* GetTableInfo() const;
  virtual void SetTableInfo(CZelTableInfo* table);
  // Sets each column's field ID to the ID of the owner's field named like the column (case
  // ignored), in order, stopping at the first name the owner lacks. Without owner: nothing.
  virtual void UpdateLinks();
  // The column at a 0-based position, or null when out of range.
  virtual CZelIndexFieldInfo* GetField(int position) const;
  // The column whose field ID equals the ID of the owner's field of that name; null without
  // owner, without such a field, or when its ID is empty.
  virtual CZelIndexFieldInfo* GetFieldByName(const ZelString& name) const;
  // The first column whose field ID equals `id` exactly; null for an empty `id`.
  virtual CZelIndexFieldInfo* GetFieldByID(const ZelString& id) const;
  virtual int GetPrimaryKey() const = 0;
  virtual int GetUnique() const = 0;
  virtual void SetPrimaryKey(int primary_key) = 0;
  virtual void SetUnique(int unique) = 0;

  int GetFieldCount() const;

  // The columns in key order, owned; users append to it directly.
  std::vector<std::unique_ptr<CZelIndexFieldInfo>> Columns;

 private:
  CZelTableInfo* table_info_ = nullptr;
};
