// The framework's object through which the host inspects and changes one foreign key of a
// table that already exists on the target. Each driver supplies the operations.
#pragma once

#include "model/foreign_actions.h"
#include "platform/text.h"

class CZelDatabaseConnection;
class CZelForeignKeyFieldInfo;
class CZelForeignKeyInfo;
class CZelTable;
class CZelTableSet;

class CZelForeignKey {
 public:
  virtual ~CZelForeignKey() = default;

  virtual ZelString GetForeignKeyName() const = 0;
  // Each setter changes one property of the foreign key on the target; nonzero `reload`
  // attaches the object to the changed foreign key afterwards.
  virtual void SetForeignKeyName(const ZelString& name, int reload) = 0;
  virtual ForeignActions GetActionUpdate() const = 0;
  virtual ForeignActions GetActionDelete() const = 0;
  virtual void SetActionUpdate(ForeignActions action, int reload) = 0;
  virtual void SetActionDelete(ForeignActions action, int reload) = 0;
  // The number of column pairs.
  virtual int GetFieldCount() const = 0;
  // The pair at a 0-based position, or null; it stays owned by the foreign-key info.
  virtual CZelForeignKeyFieldInfo* GetForeignKeyFieldInfo(int position) const = 0;
  // The description of the foreign key; not owned by the caller.
  virtual CZelForeignKeyInfo* GetForeignKeyInfo() const = 0;
  virtual CZelDatabaseConnection* GetDatabaseConnection() const = 0;
  virtual CZelTableSet* GetTableSet() const = 0;
  virtual CZelTable* GetTable() const = 0;
};
