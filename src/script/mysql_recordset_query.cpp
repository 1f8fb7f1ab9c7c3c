/*
 * Writes a statement into the script at Create and from then on acts as an empty result: both
 * counts are 0, the end is reported from the start, and the moves throw.
 */
#include "script/mysql_recordset_query.h"

#include "frame/exception.h"
#include "script/mysql_database_connection.h"

void CZelMySQLPHPRecordsetQuery::Create(CZelMySQLPHPDatabaseConnection* connection,
                                        const ZelString& sql, int /*option*/) {
  // Checked before anything is stored, so a failed call leaves the recordset as it was.
  if (connection == nullptr) throw CZelMySQLPHPException(kErrMemory);
  connection_ = connection;
  sql_ = sql;
  connection->WriteQuery(sql, u"", 0);
}

int CZelMySQLPHPRecordsetQuery::GetFieldCount() const { return 0; }
int CZelMySQLPHPRecordsetQuery::GetRecordCount() const { return 0; }

CZelVariant* CZelMySQLPHPRecordsetQuery::GetFieldValue(int /*column*/) {
  // Reset on each call, so a change made through an earlier returned pointer does not last.
  value_.SetBinary(nullptr, 0, dtUnknown);
  return &value_;
}

int CZelMySQLPHPRecordsetQuery::MoveFirst() { throw CZelMySQLPHPException(kErrUnsupported); }
int CZelMySQLPHPRecordsetQuery::MoveNext() { throw CZelMySQLPHPException(kErrUnsupported); }
int CZelMySQLPHPRecordsetQuery::MoveOffset(int32_t /*offset*/) {
  throw CZelMySQLPHPException(kErrUnsupported);
}
int CZelMySQLPHPRecordsetQuery::MovePrev() { throw CZelMySQLPHPException(kErrUnsupported); }
int CZelMySQLPHPRecordsetQuery::GetEOF() const { return 1; }

CZelDatabaseConnection* CZelMySQLPHPRecordsetQuery::GetDatabaseConnection() const {
  return connection_;
}
