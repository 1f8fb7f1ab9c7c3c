// The framework's object through which the host reads and changes one column of a table that
// already exists on the target. Each driver supplies the operations.
#pragma once

#include <cstdint>

#include "platform/text.h"

class CZelDatabaseConnection;
class CZelFieldInfo;
class CZelTable;
class CZelTableSet;
class CZelVariant;

class CZelField {
 public:
  virtual ~CZelField() = default;

  virtual ZelString GetFieldName() const = 0;
  virtual ZelString GetSQLType() const = 0;
  virtual int32_t GetSQLLength() const = 0;
  virtual int32_t GetSQLScale() const = 0;
  // The column's default value; it stays owned by the field info.
  virtual CZelVariant* GetDefault() const = 0;
  virtual int GetNullable() const = 0;
  virtual int GetAutoIncrement() const = 0;
  virtual int GetUnsigned() const = 0;
  // A slot for drivers; the base returns an empty text and nothing in this library uses it.
  virtual ZelString ReservedText() const { return ZelString(); }
  // The description of the column; not owned by the caller.
  virtual CZelFieldInfo* GetFieldInfo() const = 0;
  // Each setter changes the column on the target and then its description; nonzero `reload`
  // attaches the object to the column again afterwards.
  virtual int SetFieldName(const ZelString& name, int reload) = 0;
  virtual int SetDefault(const CZelVariant* value, int reload) = 0;
  virtual int SetSQLType(const ZelString& type, int32_t length, int32_t scale, int reload) = 0;
  virtual int SetSQLLength(int32_t length, int32_t scale, int reload) = 0;
  virtual int SetNullable(int nullable, int reload) = 0;
  // A slot for drivers; the base accepts the text without effect and returns 1.
  virtual int ReservedSetText(const ZelString& /*text*/) { return 1; }
  // Takes over the content of another description of the column.
  virtual int SetFieldInfo(const CZelFieldInfo* field_info, int reload) = 0;
  virtual CZelDatabaseConnection* GetDatabaseConnection() const = 0;
  virtual CZelTableSet* GetTableSet() const = 0;
  virtual CZelTable* GetTable() const = 0;
};
