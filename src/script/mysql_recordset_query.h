// This driver's query recordset: writes the statement into the script, in the statement
// wrapper, and yields no rows (the script runs long after).
#pragma once

#include <cstdint>

#include "data/variant.h"
#include "platform/text.h"
#include "script/recordset_query.h"

class CZelMySQLPHPDatabaseConnection;

class CZelMySQLPHPRecordsetQuery : public CZelRecordsetQuery {
 public:
  // No connection, a default (NULL) held value, no statement.
  CZelMySQLPHPRecordsetQuery() = default;
  // Copies share the connection (which none of them owns) and copy the held value and the
  // statement.
  CZelMySQLPHPRecordsetQuery(const CZelMySQLPHPRecordsetQuery& other) = default;
  CZelMySQLPHPRecordsetQuery& operator=(const CZelMySQLPHPRecordsetQuery& other) = default;
  ~CZelMySQLPHPRecordsetQuery() override = default;

  // Stores the connection (not owned; it must outlive the recordset) and the statement, then
  // writes the statement with the connection's WriteQuery (no echo text, no indent).
  // `option` is not used. Throws CZelMySQLPHPException -3 for a null connection, and the
  // connection's file errors.
  void Create(CZelMySQLPHPDatabaseConnection* connection, const ZelString& sql, int option);

  // 0: there are no fields and no rows.
  int GetFieldCount() const override;
  int GetRecordCount() const override;
  // The held value, reset to NULL with data type 0; the column is not used. Owned by the
  // recordset and valid until its end.
  CZelVariant* GetFieldValue(int column) override;
  // Throw CZelMySQLPHPException 1: there are no rows to move through.
  int MoveFirst() override;
  int MoveNext() override;
  int MoveOffset(int32_t offset) override;
  int MovePrev() override;
  // 1: always at the end.
  int GetEOF() const override;
  // The stored connection, or null.
  CZelDatabaseConnection* GetDatabaseConnection() const override;

  // The statement given to Create.
  ZelString GetSQL() const { return sql_; }

 private:
  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
  CZelVariant value_;
  ZelString sql_;
};
