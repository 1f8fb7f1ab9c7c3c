/*
 * Keeps the settings for a connection that writes a script file, and copies, describes and stores
 * them. The base class holds the shared part, so assignment, Serialize and UnSerialize first let
 * the base do its share and then handle the six fields added here. Serialize and UnSerialize form
 * a pair: both must use the same section and key names.
 */
#include "script/mysql_database_connection_info.h"

#include "frame/library.h"
#include "frame/message_ids.h"

// The user name belongs to the base class, so it goes through the setter; the other defaults are
// the field initialisers.
CZelMySQLPHPDatabaseConnectionInfo::CZelMySQLPHPDatabaseConnectionInfo() { SetUserName(u"root"); }

CZelMySQLPHPDatabaseConnectionInfo& CZelMySQLPHPDatabaseConnectionInfo::operator=(
    const CZelMySQLPHPDatabaseConnectionInfo& other) {
  // The cast selects the overload for the base type; without it this operator would call itself
  // endlessly.
  return operator=(static_cast<const CZelDatabaseConnectionInfo&>(other));
}

CZelMySQLPHPDatabaseConnectionInfo& CZelMySQLPHPDatabaseConnectionInfo::operator=(
    const CZelDatabaseConnectionInfo& other) {
  if (&other == this) return *this;
  CZelDatabaseConnectionInfo::operator=(other);
  // For settings of another driver the cast gives null, and the six fields keep their earlier
  // values.
  if (const auto* mine = dynamic_cast<const CZelMySQLPHPDatabaseConnectionInfo*>(&other)) {
    host_name_ = mine->host_name_;
    host_port_ = mine->host_port_;
    output_file_name_ = mine->output_file_name_;
    insert_comments_ = mine->insert_comments_;
    line_feed_windows_ = mine->line_feed_windows_;
    version_new_ = mine->version_new_;
  }
  return *this;
}

DBTypes CZelMySQLPHPDatabaseConnectionInfo::GetDBType() const { return kDBTypeMySQLPHP; }

int CZelMySQLPHPDatabaseConnectionInfo::IsFileWriter() const { return 1; }

ZelString CZelMySQLPHPDatabaseConnectionInfo::GetDatabaseNameShort() const {
  return GetDatabaseName();
}

ZelString CZelMySQLPHPDatabaseConnectionInfo::GetDatabaseConnectionInfo() const {
  ZelString short_name = output_file_name_;
  size_t last = output_file_name_.find_last_of(u"\\/");
  // "C:\out\db.php" has its last separator at 6, so the name is "db.php"; "C:\out\" has nothing
  // after it and stays whole.
  if (last != ZelString::npos && last + 1 < output_file_name_.size()) {
    short_name = output_file_name_.substr(last + 1);
  }
  return zel::Format(LoadMessageText(zel::msg::kConnectionDescription),
                     {short_name, GetDatabaseName()});
}

CZelMySQLPHPDatabaseConnectionInfo* CZelMySQLPHPDatabaseConnectionInfo::Clone() const {
  return new CZelMySQLPHPDatabaseConnectionInfo(*this);
}

void CZelMySQLPHPDatabaseConnectionInfo::Serialize(CZelSerializer& serializer) const {
  CZelDatabaseConnectionInfo::Serialize(serializer);
  serializer.OpenSection(u"MySQLPHP", 1);
  serializer.WriteString(u"HostName", host_name_, 0);
  serializer.WriteInt(u"HostPort", host_port_);
  serializer.WriteString(u"OutputFileName", output_file_name_, 0);
  serializer.WriteInt(u"LineFeedWindows", line_feed_windows_);
  serializer.WriteInt(u"InsertComments", insert_comments_);
  serializer.WriteInt(u"VersionNew", version_new_);
  serializer.CloseSection();
}

void CZelMySQLPHPDatabaseConnectionInfo::UnSerialize(CZelSerializer& serializer) {
  CZelDatabaseConnectionInfo::UnSerialize(serializer);
  serializer.OpenSection(u"MySQLPHP", 0);
  host_name_ = serializer.ReadString(u"HostName", u"", 0);
  host_port_ = serializer.ReadInt(u"HostPort", 0);
  output_file_name_ = serializer.ReadString(u"OutputFileName", u"", 0);
  line_feed_windows_ = serializer.ReadInt(u"LineFeedWindows", 0);
  insert_comments_ = serializer.ReadInt(u"InsertComments", 0);
  version_new_ = serializer.ReadInt(u"VersionNew", 0);
  serializer.CloseSection();
}
