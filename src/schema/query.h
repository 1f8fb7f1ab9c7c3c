// The framework's view writer: writes the view of one query info to a target connection.
// Each driver supplies the operations.
#pragma once

class CZelDatabaseConnection;
class CZelQueryInfo;

class CZelQuery {
 public:
  virtual ~CZelQuery() = default;

  // The query info whose view is written, still owned by the writer; null when there is none.
  virtual CZelQueryInfo* GetQueryInfo() const = 0;
  // Writes the view to the connection. Returns 1; throws CZelMySQLPHPException on failure.
  virtual int Write() = 0;
  // The connection to write to (not owned; the caller keeps it alive while it is set).
  virtual void SetDBConnection(CZelDatabaseConnection* connection) = 0;
};
