/*
 * Keeps the settings shared by the drivers and moves them to and from the "Common" section. Writer
 * and reader must agree on key names and on the last argument, 1 for the password and 0 for the
 * names. Tag, flag and table map are not saved.
 */
#include "script/database_connection_info.h"

void CZelDatabaseConnectionInfo::SetTag(int tag) { tag_ = tag; }

int CZelDatabaseConnectionInfo::GetTag() const { return tag_; }

int CZelDatabaseConnectionInfo::GetCapabilities() const { return 0; }

void CZelDatabaseConnectionInfo::Serialize(CZelSerializer& serializer) const {
  serializer.OpenSection(u"Common", 1);
  serializer.WriteInt(u"DBType", GetDBType());
  serializer.WriteString(u"DatabaseName", database_name_, 0);
  serializer.WriteString(u"UserName", user_name_, 0);
  serializer.WriteString(u"UserPass", password_, 1);
  serializer.CloseSection();
}

// Replaces the three strings but leaves tag, flag and map as they were.
void CZelDatabaseConnectionInfo::UnSerialize(CZelSerializer& serializer) {
  serializer.OpenSection(u"Common", 0);
  database_name_ = serializer.ReadString(u"DatabaseName", u"", 0);
  user_name_ = serializer.ReadString(u"UserName", u"", 0);
  password_ = serializer.ReadString(u"UserPass", u"", 1);
  serializer.CloseSection();
}

// Copies by hand, so a new field must be added here too, while the defaulted copy constructor
// picks it up itself.
CZelDatabaseConnectionInfo& CZelDatabaseConnectionInfo::operator=(
    const CZelDatabaseConnectionInfo& other) {
  if (&other == this) return *this;
  database_name_ = other.database_name_;
  user_name_ = other.user_name_;
  password_ = other.password_;
  flag_ = other.flag_;
  tag_ = other.tag_;
  table_names_ = other.table_names_;
  return *this;
}
