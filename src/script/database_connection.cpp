/*
 * Fallback answers for operations that need a live server: each returns a constant and neither
 * reads nor changes the connection, so a driver inherits them unless it overrides them.
 */
#include "script/database_connection.h"

ZelString CZelDatabaseConnection::GetServerVersion() const { return {}; }
// Unlike the zeros around it, this result is nonzero.
int CZelDatabaseConnection::SetClientCharSet(const ZelString&) { return 1; }
int CZelDatabaseConnection::BeginTransaction() { return 0; }
int CZelDatabaseConnection::CommitTransaction() { return 0; }
int CZelDatabaseConnection::RollbackTransaction() { return 0; }
int CZelDatabaseConnection::IsConnected() const { return 0; }
int CZelDatabaseConnection::Ping() { return 0; }
int CZelDatabaseConnection::GetAffectedRows() const { return 0; }
int CZelDatabaseConnection::GetLastInsertId() const { return 0; }
int CZelDatabaseConnection::GetLastServerError() const { return 0; }
