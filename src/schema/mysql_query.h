// This driver's view writer: writes "CREATE VIEW" for one query info into the script of a
// connection.
#pragma once

#include <memory>

#include "schema/mysql_query_info.h"
#include "schema/query.h"

// Ownership: the writer owns the copy of the query info it was given and releases it. The
// connection is never owned: the caller keeps it alive while it is set and deletes it itself;
// replacing it deletes nothing. Used by one thread at a time.
class CZelMySQLPHPQuery : public CZelQuery {
 public:
  // No connection, no query info.
  CZelMySQLPHPQuery() = default;
  // Keeps a Clone(0) of `query_info` (none when it is null); no connection.
  explicit CZelMySQLPHPQuery(const CZelMySQLPHPQueryInfo* query_info);
  // The same connection and a new copy (Clone(0)) of the other's query info.
  CZelMySQLPHPQuery(const CZelMySQLPHPQuery& other);
  CZelMySQLPHPQuery& operator=(const CZelMySQLPHPQuery& other);
  // Releases the query info copy; the connection stays the caller's.
  ~CZelMySQLPHPQuery() override;

  // The query info copy, owned by the writer; null when there is none.
  CZelQueryInfo* GetQueryInfo() const override;
  // Writes "CREATE VIEW `name` AS (select)" (the query info's GetName, always backquoted, and
  // its BuildQuerySQL, which resolves its names first) through the connection's statement
  // wrapper with no echo text and no indentation. Returns 1. Throws CZelMySQLPHPException:
  // code -3 without a connection or query info, code 2 when the connection is not this
  // driver's, and the file error of a failed write; nothing is written then.
  int Write() override;
  // Stores the connection to write to (may be null); the one set before is only forgotten.
  void SetDBConnection(CZelDatabaseConnection* connection) override;

 private:
  CZelDatabaseConnection* connection_ = nullptr;
  std::unique_ptr<CZelQueryInfo> query_info_;
};
