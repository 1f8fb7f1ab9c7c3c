/*
 * Writes the ALTER TABLE and TRUNCATE statements for one table and keeps its in-memory description
 * matching the script. Create must come first: it follows the table set to the connection, the
 * database info and the table's description, all of which are borrowed pointers. Adding and
 * dropping share one order: check, write the statement, change the description, then reload if
 * asked. A write that throws therefore leaves the description as it was. Renames are passed on to
 * the table set or to a field object.
 */
#include "schema/mysql_table.h"

#include <utility>

#include "frame/exception.h"
#include "model/database_info.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/column_definition.h"
#include "schema/driver_info_cast.h"
#include "schema/mysql_field.h"
#include "schema/mysql_foreign_key.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index.h"
#include "schema/mysql_index_info.h"

namespace {

// The position of the first entry named exactly `name`, or -1.
template <typename List>
int FindByName(const List& list, const ZelString& name) {
  for (size_t i = 0; i < list.size(); ++i) {
    // Null entries are skipped but keep their place, so the result is a real index into the list.
    if (list[i] != nullptr && list[i]->NameEquals(name)) return static_cast<int>(i);
  }
  return -1;
}

template <typename List>
ZelString NameAt(const List& list, int position) {
  // A negative or too large position and a null entry all give an empty name, which the
  // by-position methods treat as not found.
  if (position < 0 || static_cast<size_t>(position) >= list.size()) return ZelString();
  const auto& entry = list[static_cast<size_t>(position)];
  return entry != nullptr ? entry->GetName() : ZelString();
}

}  // namespace

CZelMySQLPHPTable::CZelMySQLPHPTable() = default;

CZelMySQLPHPTable::CZelMySQLPHPTable(const CZelMySQLPHPTable& other)
    : connection_(other.connection_),
      table_set_(other.table_set_),
      database_info_(other.database_info_),
      table_info_(other.table_info_) {}

CZelMySQLPHPTable& CZelMySQLPHPTable::operator=(const CZelMySQLPHPTable& other) {
  if (this != &other) {
    connection_ = other.connection_;
    table_set_ = other.table_set_;
    database_info_ = other.database_info_;
    table_info_ = other.table_info_;
  }
  return *this;
}

// Defined here because the header only forward-declares the field, index and foreign-key classes,
// and unique_ptr needs the complete types to delete them.
CZelMySQLPHPTable::~CZelMySQLPHPTable() = default;

void CZelMySQLPHPTable::Create(CZelMySQLPHPTableSet* table_set, const ZelString& name) {
  table_set_ = table_set;
  connection_ = table_set != nullptr ? table_set->GetDatabaseConnection() : nullptr;
  database_info_ = connection_ != nullptr ? connection_->GetDatabaseInfo(0, 0) : nullptr;
  // Returning here, like finding no match below, leaves table_info_ at its earlier value, so
  // calling Create does not by itself prove that the table is attached to `name`.
  if (database_info_ == nullptr) return;
  const int position = FindByName(database_info_->Tables, name);
  if (position >= 0) table_info_ = database_info_->Tables[static_cast<size_t>(position)].get();
}

CZelMySQLPHPDatabaseConnection& CZelMySQLPHPTable::Connection() const {
  if (connection_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  return *connection_;
}

// Returning a reference spares the callers a null test. The mutating methods call this and
// Connection before they write, so a detached table throws with the script unchanged.
CZelTableInfo& CZelMySQLPHPTable::Info() const {
  if (table_info_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  return *table_info_;
}

ZelString CZelMySQLPHPTable::QuotedTableName() const {
  return zel::QuoteIdentifier(GetTableName(), Connection().IsVer_3_23_6());
}

void CZelMySQLPHPTable::Reload(int reload) {
  // The name is taken from the current description, so changes to that description must be
  // finished before this runs.
  if (reload != 0) Create(table_set_, GetTableName());
}

ZelString CZelMySQLPHPTable::GetTableType() const {
  // A dynamic_cast of a null pointer gives null, so a missing description and one of another class
  // both end in the empty text.
  const auto* table = dynamic_cast<const CZelMySQLPHPTableInfo*>(table_info_);
  return table != nullptr ? table->GetTableType() : ZelString();
}

int CZelMySQLPHPTable::GetFieldIndexByName(const ZelString& name) const {
  return table_info_ != nullptr ? FindByName(table_info_->Fields, name) : -1;
}

int CZelMySQLPHPTable::GetIndexIndexByName(const ZelString& name) const {
  return table_info_ != nullptr ? FindByName(table_info_->Indexes, name) : -1;
}

int CZelMySQLPHPTable::GetFieldCount() const {
  return table_info_ != nullptr ? static_cast<int>(table_info_->Fields.size()) : 0;
}

int CZelMySQLPHPTable::GetIndexCount() const {
  return table_info_ != nullptr ? static_cast<int>(table_info_->Indexes.size()) : 0;
}

int CZelMySQLPHPTable::GetForeignKeyCount() const {
  return table_info_ != nullptr ? static_cast<int>(table_info_->ForeignKeys.size()) : 0;
}

CZelField* CZelMySQLPHPTable::GetField(int position) {
  // The old object is destroyed before the new one is built, so a pointer from an earlier GetField
  // is dead after this. RenameField comes through here too and has the same effect.
  field_.reset();
  field_ = std::make_unique<CZelMySQLPHPField>();
  field_->Create(this, position);
  return field_.get();
}

CZelIndex* CZelMySQLPHPTable::GetIndex(int position) {
  index_.reset();
  index_ = std::make_unique<CZelMySQLPHPIndex>();
  index_->Create(this, position);
  return index_.get();
}

CZelForeignKey* CZelMySQLPHPTable::GetForeignKey(int position) {
  foreign_key_.reset();
  foreign_key_ = std::make_unique<CZelMySQLPHPForeignKey>();
  foreign_key_->Create(this, position);
  return foreign_key_.get();
}

ZelString CZelMySQLPHPTable::GetFieldName(int position) const {
  return table_info_ != nullptr ? NameAt(table_info_->Fields, position) : ZelString();
}

ZelString CZelMySQLPHPTable::GetIndexName(int position) const {
  return table_info_ != nullptr ? NameAt(table_info_->Indexes, position) : ZelString();
}

ZelString CZelMySQLPHPTable::GetForeignKeyName(int position) const {
  return table_info_ != nullptr ? NameAt(table_info_->ForeignKeys, position) : ZelString();
}

ZelString CZelMySQLPHPTable::GetTableName() const {
  return table_info_ != nullptr ? table_info_->GetName() : ZelString();
}

int CZelMySQLPHPTable::SetTableName(const ZelString& name) {
  if (table_set_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  // The old name is read from the description before the rename; Create then looks the table up
  // again under the new name.
  table_set_->RenameTable(GetTableName(), name, 1);
  Create(table_set_, name);
  return 1;
}

int CZelMySQLPHPTable::AddFieldEx(const CZelFieldInfo* field_info, int reload) {
  const CZelMySQLPHPFieldInfo& field = zel::AsDriverInfo<CZelMySQLPHPFieldInfo>(field_info);
  CZelTableInfo& table = Info();
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  connection.WriteQuery(u"ALTER TABLE " + QuotedTableName() + u" ADD COLUMN " +
                            zel::QuoteIdentifier(field.GetName(), connection.IsVer_3_23_6()) +
                            u" " + zel::ColumnDefinition(field) + u";",
                        u"", 0);
  // The description gets its own copy, attached to this table, and the caller keeps the info
  // passed in. The copy is added only after the write succeeded.
  auto copy = std::make_unique<CZelMySQLPHPFieldInfo>(field);
  copy->SetTableInfo(&table);
  table.Fields.push_back(std::move(copy));
  Reload(reload);
  return 1;
}

int CZelMySQLPHPTable::AddIndexEx(const CZelIndexInfo* index_info, int reload) {
  const CZelMySQLPHPIndexInfo& index = zel::AsDriverInfo<CZelMySQLPHPIndexInfo>(index_info);
  CZelTableInfo& table = Info();
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  auto copy = std::make_unique<CZelMySQLPHPIndexInfo>(index);
  // BuildQuery finds field names through the owning table, so the copy must be attached first. It
  // is not yet in Indexes, which MovesToFront takes into account: if `id` is auto-increment and no
  // selected index holds it, adding (x, id) writes (id, x); if the primary key is (id), the order
  // stays (x, id).
  copy->SetTableInfo(&table);
  connection.WriteQuery(u"ALTER TABLE " + QuotedTableName() + u" ADD " + copy->BuildQuery() + u";",
                        u"", 0);
  table.Indexes.push_back(std::move(copy));
  Reload(reload);
  return 1;
}

int CZelMySQLPHPTable::AddForeignKeyEx(const CZelForeignKeyInfo* foreign_key_info, int reload) {
  const CZelMySQLPHPForeignKeyInfo& key =
      zel::AsDriverInfo<CZelMySQLPHPForeignKeyInfo>(foreign_key_info);
  CZelTableInfo& table = Info();
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  auto copy = std::make_unique<CZelMySQLPHPForeignKeyInfo>(key);
  // Attached before the clause is built, as in AddIndexEx, so that the clause is made from a key
  // that belongs to this table.
  copy->SetTableInfo(&table);
  connection.WriteQuery(u"ALTER TABLE " + zel::BackquoteIdentifier(GetTableName()) + u" ADD " +
                            copy->MySQLBuildQuery(),
                        u"", 0);
  table.ForeignKeys.push_back(std::move(copy));
  Reload(reload);
  return 1;
}

// Shared by the three kinds of drop; `what` is the SQL keyword and `not_found` the error code for
// that kind.
template <typename T>
int CZelMySQLPHPTable::RemoveEntry(std::vector<std::unique_ptr<T>>& list, const ZelString& name,
                                   const char16_t* what, int not_found, int reload) {
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  const int position = FindByName(list, name);
  if (position < 0) throw CZelMySQLPHPException(not_found);
  connection.WriteQuery(u"ALTER TABLE " + QuotedTableName() + u" DROP " + what + u" " +
                            zel::QuoteIdentifier(name, connection.IsVer_3_23_6()) + u";",
                        u"", 0);
  // Erasing deletes the entry and moves the later ones down: after position 1 of 3 is dropped, the
  // former position 2 is 1. A caller that drops several by position should go from the last to the
  // first.
  list.erase(list.begin() + position);
  Reload(reload);
  return 1;
}

int CZelMySQLPHPTable::RemoveField(int position, int reload) {
  const ZelString name = GetFieldName(position);
  // The position serves only to find the name; the drop itself goes by name. An empty name covers
  // a bad position, a null entry and a missing description alike.
  if (name.empty()) throw CZelMySQLPHPException(kErrDeleteFieldNotFound);
  return RemoveField(name, reload);
}

int CZelMySQLPHPTable::RemoveField(const ZelString& name, int reload) {
  return RemoveEntry(Info().Fields, name, u"COLUMN", kErrDeleteFieldNotFound, reload);
}

int CZelMySQLPHPTable::RemoveIndex(int position, int reload) {
  const ZelString name = GetIndexName(position);
  if (name.empty()) throw CZelMySQLPHPException(kErrDeleteIndexNotFound);
  return RemoveIndex(name, reload);
}

int CZelMySQLPHPTable::RemoveIndex(const ZelString& name, int reload) {
  return RemoveEntry(Info().Indexes, name, u"INDEX", kErrDeleteIndexNotFound, reload);
}

int CZelMySQLPHPTable::RemoveForeignKey(int position, int reload) {
  const ZelString name = GetForeignKeyName(position);
  if (name.empty()) throw CZelMySQLPHPException(kErrDeleteForeignKeyNotFound);
  return RemoveForeignKey(name, reload);
}

int CZelMySQLPHPTable::RemoveForeignKey(const ZelString& name, int reload) {
  return RemoveEntry(Info().ForeignKeys, name, u"FOREIGN KEY", kErrDeleteForeignKeyNotFound,
                     reload);
}

int CZelMySQLPHPTable::RenameField(int position, const ZelString& new_name, int reload) {
  // Tested before GetField, so that a missing column throws without replacing the field object
  // handed out earlier.
  if (GetFieldName(position).empty()) throw CZelMySQLPHPException(kErrRenameFieldNotFound);
  return GetField(position)->SetFieldName(new_name, reload);
}

int CZelMySQLPHPTable::RenameField(const ZelString& old_name, const ZelString& new_name,
                                   int reload) {
  const int position = GetFieldIndexByName(old_name);
  // A table without description also ends here, since the lookup then answers -1.
  if (position < 0) throw CZelMySQLPHPException(kErrRenameFieldNotFound);
  return GetField(position)->SetFieldName(new_name, reload);
}

int CZelMySQLPHPTable::ClearAll() {
  // Called only for its exception: without a description GetTableName is empty, and the statement
  // would be written with no table name.
  Info();
  Connection().WriteQuery(u"TRUNCATE TABLE " + QuotedTableName() + u";", u"", 0);
  return 1;
}

CZelTableInfo* CZelMySQLPHPTable::GetTableInfo() const { return table_info_; }

CZelMySQLPHPDatabaseConnection* CZelMySQLPHPTable::GetDatabaseConnection() const {
  return connection_;
}

CZelMySQLPHPTableSet* CZelMySQLPHPTable::GetTableSet() const { return table_set_; }

int CZelMySQLPHPTable::AddField(const ZelString& /*name*/, const ZelString& /*type*/,
                                const ZelString& /*extra*/, int /*reload*/) {
  // The arguments are ignored and nothing is written; AddFieldEx is the method that adds a column.
  throw CZelMySQLPHPException(kErrUnsupported);
}
