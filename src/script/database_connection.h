// The framework's abstract connection to a target database: selecting, creating, dropping and
// probing the database, and handing out its database info and connection settings.
#pragma once

#include "platform/text.h"

class CZelDatabaseInfo;
class CZelDatabaseConnectionInfo;

class CZelDatabaseConnection {
 public:
  virtual ~CZelDatabaseConnection() = default;

  // Characters that may not stand in a name on this target.
  virtual ZelString GetSpecialSymbols() const = 0;
  // Makes the named database the current one.
  virtual void SelectDB(const ZelString& name) = 0;
  // Creates the named database (when missing) and makes it the current one.
  virtual void NewDB(const ZelString& name) = 0;
  // Drops the named database; the meaning of `option` lies with the driver.
  virtual void DeleteDB(const ZelString& name, int option) = 0;
  // Nonzero when the named database exists.
  virtual int ExistDB(const ZelString& name) const = 0;
  // The connection's database info, still owned by the connection; the meaning of the two
  // numbers lies with the driver.
  virtual CZelDatabaseInfo* GetDatabaseInfo(int option1, int option2) = 0;
  // Settings from which the connection can be opened again, still owned by the connection.
  virtual CZelDatabaseConnectionInfo* GetDatabaseConnectionInfo() = 0;
  // The text that identifies the connection's target.
  virtual ZelString GetConnectionString() const = 0;

  // Operations that only drivers with a live server link give a body; a driver that writes a
  // script keeps these.
  // The server's version text: empty (unknown while the script is written).
  virtual ZelString GetServerVersion() const;
  // Sets the client character set: accepted without effect, 1.
  virtual int SetClientCharSet(const ZelString& name);
  // Transactions: none is begun, committed or rolled back, 0.
  virtual int BeginTransaction();
  virtual int CommitTransaction();
  virtual int RollbackTransaction();
  // Whether a link to a server is up, and a probe of it: 0.
  virtual int IsConnected() const;
  virtual int Ping();
  // Rows touched by the last statement, the last generated key, the last server error: 0
  // (nothing runs while the script is written).
  virtual int GetAffectedRows() const;
  virtual int GetLastInsertId() const;
  virtual int GetLastServerError() const;
};
