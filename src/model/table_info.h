// One table of a conversion: its fields, indexes and foreign keys, its optional row filter,
// the copy options that say what is done with it (kept consistent with each other and with
// the selection of its children), the link to its database info and a done mark for the
// host's worker threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "model/field_info.h"
#include "model/foreign_key_info.h"
#include "model/index_info.h"
#include "model/source_info.h"
#include "query/filter_info.h"

class CZelDatabaseInfo;

class CZelTableInfo : public CZelSourceInfo {
 public:
  // CopyStructure, CopyIndexes, CopyForeignKeys, CopyData and the three Sync flags set, the
  // other options clear; no children, no filter, no database info; done mark 0.
  CZelTableInfo();
  // Copies the object-info part (ID included) and the eleven option flags; clones each field,
  // index and foreign key of `other` in order (with nonzero `only_selected` only the
  // selected ones) and links the clones to this table; takes `other`'s filter as
  // SetFilterInfo does. The copy has no database info and its done mark is 0.
  CZelTableInfo(const CZelTableInfo& other, int only_selected = 0);
  CZelTableInfo& operator=(const CZelTableInfo& other) = delete;
  // Deletes every child and the filter (RemoveAll).
  ~CZelTableInfo() override;

  // Nothing if unchanged; otherwise stores the flag, sets CopyStructure and CopyData to it
  // and tells the database info (its UpdateSelected).
  void SetSelected(int selected) override;
  // Writes the object-info keys, the eleven options into "Options", the children into
  // "Fields"/"Field%d", "Indexes"/"Index%d", "ForeignKeys"/"ForeignKey%d", and the filter
  // into "Filter" with its "DBType"; without a filter an existing "Filter" section is removed.
  void Serialize(CZelSerializer& serializer) const override;
  // Deletes the children and the filter held, then reads what Serialize writes; children
  // and filter are made by the factory with this table's GetDBType (the filter's kind from
  // its "DBType"); a kind the factory does not know (null) is skipped. Loaded children get
  // no owner link and the table no database link.
  void UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) override;
  CZelTableInfo* Clone(int only_selected) const override = 0;
  // Two table infos never compare equal.
  bool operator==(const CZelObjectInfo& other) const override;
  // The negation of this class's operator== (so always true).
  bool operator!=(const CZelObjectInfo& other) const override;

  // First field in list order whose GetID, GetName or GetSrcName equals the text without
  // regard to case; null if none. The field stays owned by the table.
  CZelFieldInfo* GetFieldInfoByID(const ZelString& id) const override;
  CZelFieldInfo* GetFieldInfoByName(const ZelString& name) const override;
  CZelFieldInfo* GetFieldInfoBySrcName(const ZelString& src_name) const override;
  // The table's own GetCorrect; if 0, each field's (and with nonzero `all_fields` 1 for an
  // unselected field), then each index's and each foreign key's. The first nonzero value,
  // warnings included; 0 if none.
  ZelTypeErrors CheckCorrect(int all_fields) const override;

  // Called by a child whose selection changed: recomputes Selected and the copy and modify
  // options from the selected children and tells the database info. Ignored while the table
  // itself changes its children's selection. The argument is not used.
  virtual void UpdateSelected(int selected);
  // The first index whose GetPrimaryKey is true; null if none.
  virtual CZelIndexInfo* GetPrimaryKeyInfo() const;
  virtual int GetCopyStructure() const;
  // CopyIndexes, and only if the table has indexes.
  virtual int GetCopyIndexes() const;
  // CopyForeignKeys, and only if the table has foreign keys.
  virtual int GetCopyForeignKeys() const;
  virtual int GetCopyData() const;
  virtual int GetSyncInsert() const;
  virtual int GetSyncUpdate() const;
  virtual int GetSyncDrop() const;
  virtual int GetOverwriteTable() const;
  virtual int GetModifyFields() const;
  virtual int GetModifyIndexes() const;
  virtual int GetModifyForeignKeys() const;
  // The owner, not owned; null until the database info sets it, and in copies.
  virtual CZelDatabaseInfo* GetDatabaseInfo() const;
  // Nothing if unchanged. Selected follows v or CopyData; without CopyData the fields take
  // v as selection; CopyIndexes and CopyForeignKeys follow v. Clearing it clears
  // OverwriteTable and ModifyFields (and CopyData when the database overwrites); setting it
  // while the database overwrites sets OverwriteTable.
  virtual void SetCopyStructure(int copy);
  // Nothing if unchanged, or when setting it while CopyStructure is clear; the indexes take
  // v as selection; clearing it clears ModifyIndexes.
  virtual void SetCopyIndexes(int copy);
  // The same with the foreign keys and ModifyForeignKeys.
  virtual void SetCopyForeignKeys(int copy);
  // Nothing if unchanged. Selected follows v or CopyStructure; without CopyStructure the
  // fields take v as selection. Clearing it clears the three Sync flags; setting it while
  // the database overwrites and CopyStructure is clear sets CopyStructure.
  virtual void SetCopyData(int copy);
  virtual void SetSyncInsert(int sync);
  virtual void SetSyncUpdate(int sync);
  virtual void SetSyncDrop(int sync);
  // Nothing if unchanged, when clearing it while the database overwrites, or when setting it
  // while CopyStructure is clear. Setting it clears the three Modify and three Sync flags.
  virtual void SetOverwriteTable(int overwrite);
  // Refused (nothing happens) when setting it while CopyStructure is clear or OverwriteTable
  // is set; otherwise stored.
  virtual void SetModifyFields(int modify);
  // The same with CopyIndexes in place of CopyStructure.
  virtual void SetModifyIndexes(int modify);
  // The same with CopyForeignKeys in place of CopyStructure.
  virtual void SetModifyForeignKeys(int modify);
  virtual void SetDatabaseInfo(CZelDatabaseInfo* database);
  // Takes over an earlier configuration of the same table: CopyFrom, the eleven options from
  // `source`'s readers, each child's CopyFrom with the source child of the same source name
  // (a child the source lacks is selected as the database's AutoStructureUpdate, 0 without
  // database info), and `source`'s filter when its GetDBType is `kind` (else no filter).
  virtual void Configure(const CZelTableInfo& source, DBTypes kind);

  // The row filter, owned by the table; null if none.
  CZelFilterInfo* GetFilterInfo() const;
  // Replaces the filter by a clone of `filter` (which stays the caller's and may be this
  // table's own filter) from which every condition naming no field of this table (by source
  // name) is removed; the clone is kept only while it has a condition or SQL text. Null
  // removes the filter.
  void SetFilterInfo(const CZelFilterInfo* filter);
  // Deletes every field, index and foreign key and the filter.
  void RemoveAll();
  // Each index's and each foreign key's UpdateLinks, in list order.
  void UpdateLinks();
  // First index or foreign key whose GetSrcName equals the text without regard to case; null
  // if none.
  CZelIndexInfo* FindIndexInfoBySrcName(const ZelString& src_name) const;
  CZelForeignKeyInfo* FindForeignKeyInfoBySrcName(const ZelString& src_name) const;
  // The done mark, read and written under this table's own lock; safe from any thread.
  int GetDone() const;
  void SetDone(int done);

  // The children in table order, owned; the host and drivers append to them directly and
  // then set the child's owner (SetTableInfo).
  std::vector<std::unique_ptr<CZelFieldInfo>> Fields;
  std::vector<std::unique_ptr<CZelIndexInfo>> Indexes;
  std::vector<std::unique_ptr<CZelForeignKeyInfo>> ForeignKeys;

 private:
  // OverwriteDatabase of the database info, 0 without one.
  int DatabaseOverwrites() const;
  // The database info's UpdateSelected, if there is one.
  void NotifyDatabase() const;

  int32_t guard_ = 0;
  CZelDatabaseInfo* database_info_ = nullptr;
  std::unique_ptr<CZelFilterInfo> filter_info_;
  int32_t copy_structure_ = 1;
  int32_t copy_indexes_ = 1;
  int32_t copy_foreign_keys_ = 1;
  int32_t copy_data_ = 1;
  int32_t overwrite_table_ = 0;
  int32_t modify_fields_ = 0;
  int32_t modify_indexes_ = 0;
  int32_t modify_foreign_keys_ = 0;
  int32_t sync_insert_ = 1;
  int32_t sync_update_ = 1;
  int32_t sync_drop_ = 1;
  mutable std::mutex done_lock_;
  int32_t done_ = 0;
};
