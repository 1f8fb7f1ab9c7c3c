// This driver's connection settings: the common part, the MySQL server, the output script and
// the three output options that CZelMySQLPHPDatabaseConnection::Create takes.
#pragma once

#include "script/database_connection_info.h"

class CZelMySQLPHPDatabaseConnectionInfo : public CZelDatabaseConnectionInfo {
 public:
  // User "root", host "localhost", port 3306, empty output file name, all three options on.
  CZelMySQLPHPDatabaseConnectionInfo();
  // The base copy, then host, port, output file name and the three options.
  CZelMySQLPHPDatabaseConnectionInfo(const CZelMySQLPHPDatabaseConnectionInfo& other) = default;
  ~CZelMySQLPHPDatabaseConnectionInfo() override = default;

  CZelMySQLPHPDatabaseConnectionInfo& operator=(const CZelMySQLPHPDatabaseConnectionInfo& other);
  // The base assignment; when `other` is a CZelMySQLPHPDatabaseConnectionInfo too, then its six
  // fields of this class as well.
  CZelMySQLPHPDatabaseConnectionInfo& operator=(const CZelDatabaseConnectionInfo& other) override;

  // 4.
  DBTypes GetDBType() const override;
  // 1: the target is a file, not a server.
  int IsFileWriter() const override;
  // The database name.
  ZelString GetDatabaseNameShort() const override;
  // Message text 300 filled with the short file name and the database name. The short file
  // name is the part of the output file name after its last path separator ("\" or "/"); the
  // whole name when it has none or nothing follows the last one.
  ZelString GetDatabaseConnectionInfo() const override;
  // A copy made by the copy constructor, owned by the caller.
  CZelMySQLPHPDatabaseConnectionInfo* Clone() const override;
  // The base part, then "MySQLPHP": "HostName", "HostPort", "OutputFileName",
  // "LineFeedWindows", "InsertComments", "VersionNew", in this order.
  void Serialize(CZelSerializer& serializer) const override;
  // The base part, then the keys of "MySQLPHP"; a missing key reads as empty or 0 (not as the
  // constructor's value).
  void UnSerialize(CZelSerializer& serializer) override;

  ZelString GetHostName() const { return host_name_; }
  int GetHostPort() const { return host_port_; }
  ZelString GetOutputFileName() const { return output_file_name_; }
  // 1: the script carries comment lines.
  int GetInsertComments() const { return insert_comments_; }
  // 1: lines end with carriage return and line feed; 0: with line feed alone.
  int GetLineFeedWindows() const { return line_feed_windows_; }
  // 1: identifiers in backquotes; 0: bare for servers that do not accept backquotes.
  int GetVersionNew() const { return version_new_; }
  void SetHostName(const ZelString& name) { host_name_ = name; }
  void SetHostPort(int port) { host_port_ = port; }
  void SetOutputFileName(const ZelString& name) { output_file_name_ = name; }
  void SetInsertComments(int on) { insert_comments_ = on; }
  void SetLineFeedWindows(int on) { line_feed_windows_ = on; }
  void SetVersionNew(int on) { version_new_ = on; }

 private:
  ZelString host_name_ = u"localhost";
  int host_port_ = 3306;
  ZelString output_file_name_;
  int insert_comments_ = 1;
  int line_feed_windows_ = 1;
  int version_new_ = 1;
};
