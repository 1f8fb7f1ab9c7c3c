// The framework's collection of the tables of a target database: creating, dropping and
// renaming tables, and a cursor over them. Each driver supplies the operations.
#pragma once

#include "platform/text.h"

class CZelDatabaseConnection;
class CZelTableInfo;

class CZelTableSet {
 public:
  virtual ~CZelTableSet() = default;

  // The current table's name; empty when the cursor stands on no table.
  virtual ZelString GetTableName() const = 0;
  // Creates the table that `table_info` describes (the info stays the caller's). Nonzero
  // `reload` puts the cursor back on the first table. Returns 1.
  virtual int AddTableEx(const CZelTableInfo* table_info, int reload) = 0;
  // Drops the current table, or the named one.
  virtual int RemoveTable(int reload) = 0;
  virtual int RemoveTable(const ZelString& name, int reload) = 0;
  // Renames the current table, or the one named `old_name`, to `new_name`.
  virtual int RenameTable(const ZelString& new_name, int reload) = 0;
  virtual int RenameTable(const ZelString& old_name, const ZelString& new_name, int reload) = 0;
  // The cursor: 1 when there is neither a current table nor a next one.
  virtual int GetEOF() const = 0;
  // Each returns 1 when it found a table to stand on, 0 otherwise.
  virtual int MoveFirst() = 0;
  virtual int MoveNext() = 0;
  virtual int MovePrev() = 0;
  virtual int MoveTo(const ZelString& name) = 0;
  // The connection the tables are written to; not owned by the caller.
  virtual CZelDatabaseConnection* GetDatabaseConnection() const = 0;
  // A name as the target would store it; the base returns it unchanged.
  virtual ZelString AdjustTableName(const ZelString& name) const { return name; }
};
