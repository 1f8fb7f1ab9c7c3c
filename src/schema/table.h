// The framework's object through which the host changes a table that already exists on the
// target: columns, indexes and foreign keys added, dropped and renamed, the table emptied,
// and the objects of its columns, indexes and foreign keys handed out. Each driver supplies
// the operations.
#pragma once

#include "platform/text.h"

class CZelDatabaseConnection;
class CZelField;
class CZelFieldInfo;
class CZelForeignKey;
class CZelForeignKeyInfo;
class CZelIndex;
class CZelIndexInfo;
class CZelTableInfo;
class CZelTableSet;

class CZelTable {
 public:
  virtual ~CZelTable() = default;

  // 0-based position of the first column or index of that name, or -1.
  virtual int GetFieldIndexByName(const ZelString& name) const = 0;
  virtual int GetIndexIndexByName(const ZelString& name) const = 0;
  virtual int GetFieldCount() const = 0;
  virtual int GetIndexCount() const = 0;
  virtual int GetForeignKeyCount() const = 0;
  // The object of the column, index or foreign key at a 0-based position. It belongs to the
  // table and stays valid until the next call of the same operation or the table's end.
  virtual CZelField* GetField(int position) = 0;
  virtual CZelIndex* GetIndex(int position) = 0;
  virtual CZelForeignKey* GetForeignKey(int position) = 0;
  // The name at a 0-based position; empty when there is none.
  virtual ZelString GetFieldName(int position) const = 0;
  virtual ZelString GetIndexName(int position) const = 0;
  virtual ZelString GetForeignKeyName(int position) const = 0;
  virtual ZelString GetTableName() const = 0;
  virtual int SetTableName(const ZelString& name) = 0;
  // Each adds to the table on the target and a copy of the info to its description (the
  // info stays the caller's). Nonzero `reload` re-reads the table's description afterwards.
  virtual int AddFieldEx(const CZelFieldInfo* field_info, int reload) = 0;
  virtual int AddIndexEx(const CZelIndexInfo* index_info, int reload) = 0;
  virtual int AddForeignKeyEx(const CZelForeignKeyInfo* foreign_key_info, int reload) = 0;
  // Each drops from the table on the target and from its description.
  virtual int RemoveField(int position, int reload) = 0;
  virtual int RemoveField(const ZelString& name, int reload) = 0;
  virtual int RemoveIndex(int position, int reload) = 0;
  virtual int RemoveIndex(const ZelString& name, int reload) = 0;
  virtual int RemoveForeignKey(int position, int reload) = 0;
  virtual int RemoveForeignKey(const ZelString& name, int reload) = 0;
  virtual int RenameField(int position, const ZelString& new_name, int reload) = 0;
  virtual int RenameField(const ZelString& old_name, const ZelString& new_name, int reload) = 0;
  // Removes every row of the table.
  virtual int ClearAll() = 0;
  // The table's description; not owned by the caller.
  virtual CZelTableInfo* GetTableInfo() const = 0;
  virtual CZelDatabaseConnection* GetDatabaseConnection() const = 0;
  virtual CZelTableSet* GetTableSet() const = 0;
  // Slots for drivers with a live server link; the base answers 0 and does nothing, and
  // nothing in this library uses them.
  virtual int ReservedQuery() const { return 0; }
  virtual void ReservedOperation1() {}
  virtual void ReservedOperation2() {}
  virtual void ReservedOperation3() {}
  virtual void ReservedOperation4() {}
};
