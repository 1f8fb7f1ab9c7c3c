// This driver's command: writes a raw SQL statement into the script, in the statement
// wrapper, and hands statements that yield rows to a query recordset.
#pragma once

#include "script/command.h"

class CZelMySQLPHPDatabaseConnection;
class CZelMySQLPHPRecordsetQuery;

class CZelMySQLPHPCommand : public CZelCommand {
 public:
  // No connection.
  CZelMySQLPHPCommand() = default;
  // Copies share the connection, which none of them owns.
  CZelMySQLPHPCommand(const CZelMySQLPHPCommand& other) = default;
  CZelMySQLPHPCommand& operator=(const CZelMySQLPHPCommand& other) = default;
  ~CZelMySQLPHPCommand() override = default;

  // Stores the connection; it is not owned and must outlive the command's use.
  void Create(CZelMySQLPHPDatabaseConnection* connection);
  // Writes the statement with the connection's WriteQuery (no echo text, no indent) and
  // returns 0. The statement carries its own semicolon if it needs one. Throws
  // CZelMySQLPHPException -3 without connection, and the connection's file errors.
  uint32_t ExecuteSQL(const ZelString& sql) override;
  // Creates `recordset` on this command's connection with the statement (which writes it);
  // `option` is handed on. Throws CZelMySQLPHPException -3 for a null recordset.
  void ExecuteSQL(const ZelString& sql, CZelMySQLPHPRecordsetQuery* recordset, int option);
  // The stored connection, or null.
  CZelDatabaseConnection* GetDatabaseConnection() const override;

 private:
  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
};
