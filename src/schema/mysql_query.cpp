/*
 * Turns one query info into a CREATE VIEW statement in a connection's script. The writer renders
 * its own clone of the query info, which GetQueryInfo exposes for changes before Write.
 * SetDBConnection must come before Write.
 */
#include "schema/mysql_query.h"

#include "frame/exception.h"
#include "script/mysql_database_connection.h"
#include "script/script_quoting.h"

CZelMySQLPHPQuery::CZelMySQLPHPQuery(const CZelMySQLPHPQueryInfo* query_info)
    : query_info_(query_info != nullptr ? query_info->Clone(0) : nullptr) {}

CZelMySQLPHPQuery::CZelMySQLPHPQuery(const CZelMySQLPHPQuery& other)
    : connection_(other.connection_),
      query_info_(other.query_info_ ? other.query_info_->Clone(0) : nullptr) {}

CZelMySQLPHPQuery& CZelMySQLPHPQuery::operator=(const CZelMySQLPHPQuery& other) {
  if (this != &other) {
    // The clone is made before reset releases the old copy, so a Clone that throws leaves this
    // writer as it was.
    query_info_.reset(other.query_info_ ? other.query_info_->Clone(0) : nullptr);
    connection_ = other.connection_;
  }
  return *this;
}

CZelMySQLPHPQuery::~CZelMySQLPHPQuery() = default;

CZelQueryInfo* CZelMySQLPHPQuery::GetQueryInfo() const { return query_info_.get(); }

int CZelMySQLPHPQuery::Write() {
  if (connection_ == nullptr || !query_info_) throw CZelMySQLPHPException(kErrMemory);
  auto* connection = dynamic_cast<CZelMySQLPHPDatabaseConnection*>(connection_);
  if (connection == nullptr) throw CZelMySQLPHPException(kErrWrongDatabaseType);
  // The text is complete before WriteQuery is called, so an exception from BuildQuerySQL leaves
  // the script untouched.
  const ZelString statement =
      zel::Format(u"CREATE VIEW %s AS (%s)",
                  {zel::BackquoteIdentifier(query_info_->GetName()), query_info_->BuildQuerySQL()});
  connection->WriteQuery(statement, ZelString(), 0);
  return 1;
}

void CZelMySQLPHPQuery::SetDBConnection(CZelDatabaseConnection* connection) {
  connection_ = connection;
}
