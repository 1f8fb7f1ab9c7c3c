/*
 * Passes statements on to the connection or to a recordset and keeps only a borrowed pointer,
 * which Create must set before a statement can be written.
 */
#include "script/mysql_command.h"

#include "frame/exception.h"
#include "script/mysql_database_connection.h"
#include "script/mysql_recordset_query.h"

void CZelMySQLPHPCommand::Create(CZelMySQLPHPDatabaseConnection* connection) {
  connection_ = connection;
}

uint32_t CZelMySQLPHPCommand::ExecuteSQL(const ZelString& sql) {
  if (connection_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  connection_->WriteQuery(sql, u"", 0);
  // Reached only when the write succeeded, since failures leave as exceptions.
  return 0;
}

void CZelMySQLPHPCommand::ExecuteSQL(const ZelString& sql, CZelMySQLPHPRecordsetQuery* recordset,
                                     int option) {
  if (recordset == nullptr) throw CZelMySQLPHPException(kErrMemory);
  recordset->Create(connection_, sql, option);
}

// Converting to the base pointer needs the complete connection class, hence its include above.
CZelDatabaseConnection* CZelMySQLPHPCommand::GetDatabaseConnection() const { return connection_; }
