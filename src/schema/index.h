// The framework's object through which the host inspects and changes one index of a table
// that already exists on the target. Each driver supplies the operations.
#pragma once

#include "platform/text.h"

class CZelDatabaseConnection;
class CZelIndexFieldInfo;
class CZelIndexInfo;
class CZelTable;
class CZelTableSet;

class CZelIndex {
 public:
  virtual ~CZelIndex() = default;

  virtual ZelString GetIndexName() const = 0;
  virtual int GetPrimaryKey() const = 0;
  virtual int GetUnique() const = 0;
  // The number of columns of the index.
  virtual int GetFieldCount() const = 0;
  // The column at a 0-based position; it stays owned by the index info.
  virtual CZelIndexFieldInfo* GetField(int position) const = 0;
  // The description of the index; not owned by the caller.
  virtual CZelIndexInfo* GetIndexInfo() const = 0;
  // Each setter changes one property of the index on the target; nonzero `reload` attaches
  // the object to the changed index afterwards.
  virtual int SetIndexName(const ZelString& name, int reload) = 0;
  virtual int SetPrimaryKey(int primary_key, int reload) = 0;
  virtual int SetUnique(int unique, int reload) = 0;
  virtual CZelDatabaseConnection* GetDatabaseConnection() const = 0;
  virtual CZelTableSet* GetTableSet() const = 0;
  virtual CZelTable* GetTable() const = 0;
};
