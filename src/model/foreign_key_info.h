// One foreign key of a table, independent of the target database: the referenced table and
// the column pairs in constraint order, linked to fields and tables by run-time IDs.
#pragma once

#include <memory>
#include <vector>

#include "model/foreign_actions.h"
#include "model/foreign_key_field_info.h"
#include "model/object_info.h"

class CZelTableInfo;

class CZelForeignKeyInfo : public CZelObjectInfo {
 public:
  // No owner, empty texts, no pairs.
  CZelForeignKeyInfo() = default;
  // Copies the object-info part, the referenced table name and ID, and appends a Clone of
  // every pair in order; the copy has no owner until SetTableInfo.
  CZelForeignKeyInfo(const CZelForeignKeyInfo& other);
  CZelForeignKeyInfo& operator=(const CZelForeignKeyInfo& other) = delete;
  ~CZelForeignKeyInfo() override;

  // Stores the flag, then makes the owning table, if there is one, recompute its selection.
  void SetSelected(int selected) override;
  CZelForeignKeyInfo* Clone(int only_selected) const override = 0;
  // Foreign keys are not compared by content: always false, even for the same object.
  bool operator==(const CZelObjectInfo& other) const override;
  // The negation of this class's operator== (so always true).
  bool operator!=(const CZelObjectInfo& other) const override;

  // The owning table, not owned (null after construction and in copies).
  virtual CZelTableInfo* GetTableInfo() const;
  virtual void SetTableInfo(CZelTableInfo* table);
  // Re-derives the referenced table ID (the owner's database table named like the
  // referenced table name) and then each pair's two IDs from its names, stopping at the
  // first pair whose field or referenced field is missing. Nothing happens without owner,
  // without database info or without the referenced table.
  virtual void UpdateLinks();
  virtual ZelString GetRefTableID() const;
  virtual void SetRefTableName(const ZelString& name);
  virtual void SetRefTableID(const ZelString& id);
  // The pair at a 0-based position, or null when out of range.
  virtual CZelForeignKeyFieldInfo* GetForeignKeyFieldInfo(int position) const;
  // The pair whose field ID equals the ID of the owner's field of that name; null without
  // owner, without such a field, or when its ID is empty.
  virtual CZelForeignKeyFieldInfo* GetForeignKeyFieldInfoByName(const ZelString& name) const;
  // The first pair whose field ID equals `id` exactly; null for an empty `id`.
  virtual CZelForeignKeyFieldInfo* GetForeignKeyFieldInfoByID(const ZelString& id) const;
  virtual ForeignActions GetActionUpdate() const = 0;
  virtual ForeignActions GetActionDelete() const = 0;
  virtual void SetActionUpdate(ForeignActions action) = 0;
  virtual void SetActionDelete(ForeignActions action) = 0;

  ZelString GetRefTableName() const;
  int GetFieldCount() const;
  // Nonzero when following selected foreign keys from the referenced table leads back to
  // this key's own table. A key on its own table is not a cycle here. A missing owner,
  // database info or referenced table (here or on a key met on the way) counts as no link.
  int HaveCycle() const;

  // The column pairs in constraint order, owned; users append to it directly.
  std::vector<std::unique_ptr<CZelForeignKeyFieldInfo>> Columns;

 private:
  CZelTableInfo* table_info_ = nullptr;
  ZelString ref_table_name_;
  ZelString ref_table_id_;
};
