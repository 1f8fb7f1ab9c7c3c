// The framework's query recordset: runs a statement that yields rows on the target and walks
// the rows it returned.
#pragma once

#include <cstdint>

class CZelDatabaseConnection;
class CZelVariant;

class CZelRecordsetQuery {
 public:
  virtual ~CZelRecordsetQuery() = default;

  virtual int GetFieldCount() const = 0;
  virtual int GetRecordCount() const = 0;
  // The value of a 0-based column of the current row; owned by the recordset.
  virtual CZelVariant* GetFieldValue(int column) = 0;
  // Each returns 1 when it found a row to stand on.
  virtual int MoveFirst() = 0;
  virtual int MoveNext() = 0;
  virtual int MoveOffset(int32_t offset) = 0;
  virtual int MovePrev() = 0;
  // 1 when there is no current row.
  virtual int GetEOF() const = 0;
  // The connection the statement ran on; not owned by the caller.
  virtual CZelDatabaseConnection* GetDatabaseConnection() const = 0;
};
