// The framework's base of a driver's connection settings: the common part that every driver
// keeps (database, account, password), saved under "Common" through the host's serializer.
#pragma once

#include <map>

#include "model/db_types.h"
#include "model/serializer.h"
#include "platform/text.h"

class CZelDatabaseConnectionInfo {
 public:
  // Table names mapped to table names; only the host gives it a meaning. Sorted by key.
  using TableNameMap = std::map<ZelString, ZelString>;

  // Empty names and password, tag 0, flag 1, empty map.
  CZelDatabaseConnectionInfo() = default;
  // Copies database name, user name, password, flag, tag and every pair of the map.
  CZelDatabaseConnectionInfo(const CZelDatabaseConnectionInfo& other) = default;
  virtual ~CZelDatabaseConnectionInfo() = default;

  // Stores a number for the host; the library gives it no meaning.
  virtual void SetTag(int tag);
  virtual int GetTag() const;
  // Whether the settings carry extra capabilities for the host; the base has none: 0.
  virtual int GetCapabilities() const;
  // The driver's database kind (DBTypes).
  virtual DBTypes GetDBType() const = 0;
  // Nonzero when the driver's target is a file rather than a server.
  virtual int IsFileWriter() const = 0;
  // A short name of the target database, for lists.
  virtual ZelString GetDatabaseNameShort() const = 0;
  // A text describing the settings, one item per line.
  virtual ZelString GetDatabaseConnectionInfo() const = 0;
  // A copy of the same class, owned by the caller.
  virtual CZelDatabaseConnectionInfo* Clone() const = 0;
  // Writes "Common": "DBType", "DatabaseName", "UserName" and "UserPass" (the password alone
  // with the protect flag 1).
  virtual void Serialize(CZelSerializer& serializer) const;
  // Reads the three strings of "Common"; missing keys read as empty. "DBType" is not read.
  virtual void UnSerialize(CZelSerializer& serializer);
  // Copies database name, user name, password, flag and tag and makes the map equal to the
  // other's. Assigning an object to itself changes nothing.
  virtual CZelDatabaseConnectionInfo& operator=(const CZelDatabaseConnectionInfo& other);

  ZelString GetDatabaseName() const { return database_name_; }
  ZelString GetUserName() const { return user_name_; }
  ZelString GetUserPass() const { return password_; }
  void SetDatabaseName(const ZelString& name) { database_name_ = name; }
  void SetUserName(const ZelString& name) { user_name_ = name; }
  void SetUserPass(const ZelString& password) { password_ = password; }

  // A number that is only stored and copied; its meaning lies with the host.
  int GetFlag() const { return flag_; }
  void SetFlag(int flag) { flag_ = flag; }
  const TableNameMap& GetTableNameMap() const { return table_names_; }
  TableNameMap& GetTableNameMap() { return table_names_; }

 private:
  int tag_ = 0;
  TableNameMap table_names_;
  ZelString database_name_;
  ZelString user_name_;
  ZelString password_;
  int flag_ = 1;
};
