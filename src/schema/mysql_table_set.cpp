#include "schema/mysql_table_set.h"

#include <memory>
#include <utility>

#include "frame/exception.h"
#include "frame/message_ids.h"
#include "model/database_info.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/column_definition.h"
#include "schema/driver_info_cast.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index_info.h"

namespace {

// One line of the CREATE TABLE body: name, type, null word, default part and extra, with the
// blanks that empty parts leave at the end removed.
ZelString FieldLine(const CZelMySQLPHPFieldInfo& field, int backquotes) {
  return zel::TrimRight(zel::QuoteIdentifier(field.GetName(), backquotes) + u" " +
                        zel::ColumnDefinition(field));
}

// Refuses what this driver cannot write in one list of children, before anything is written:
// a missing child (the copy could not be made), and a selected child of another kind.
template <typename Mine, typename T>
void CheckChildList(const std::vector<std::unique_ptr<T>>& children) {
  for (const auto& child : children) {
    if (child == nullptr) throw CZelMySQLPHPException(kErrMemory);
    // Called only for the exception it throws on a child of another kind. Unselected children are
    // let through because the copy leaves them out, and this check is what permits the
    // static_casts in AddTableEx.
    if (child->GetSelected() != 0) zel::AsDriverInfo<Mine>(child.get());
  }
}

void CheckChildren(const CZelTableInfo& table) {
  CheckChildList<CZelMySQLPHPFieldInfo>(table.Fields);
  CheckChildList<CZelMySQLPHPIndexInfo>(table.Indexes);
  CheckChildList<CZelMySQLPHPForeignKeyInfo>(table.ForeignKeys);
}

}  // namespace

// Also serves as the reload step of AddTableEx and RenameTable, so a reload puts the cursor back
// on the first table. A null connection leaves the set unopened.
void CZelMySQLPHPTableSet::Create(CZelMySQLPHPDatabaseConnection* connection) {
  connection_ = connection;
  database_info_ = connection != nullptr ? connection->GetDatabaseInfo(0, 0) : nullptr;
  MoveFirst();
}

CZelMySQLPHPDatabaseConnection& CZelMySQLPHPTableSet::Connection() const {
  if (connection_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  return *connection_;
}

CZelDatabaseInfo& CZelMySQLPHPTableSet::Database() const {
  if (database_info_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  return *database_info_;
}

// An unopened set counts as not found rather than an error, so a caller that gets a position back
// may use database_info_ without checking it.
size_t CZelMySQLPHPTableSet::FindTable(const ZelString& name) const {
  if (database_info_ == nullptr) return kNoPosition;
  const auto& tables = database_info_->Tables;
  for (size_t i = 0; i < tables.size(); ++i) {
    if (tables[i] != nullptr && tables[i]->GetName() == name) return i;
  }
  return kNoPosition;
}

ZelString CZelMySQLPHPTableSet::GetTableName() const {
  return current_table_ != nullptr ? current_table_->GetName() : ZelString();
}

int CZelMySQLPHPTableSet::AddTableEx(const CZelTableInfo* table_info, int reload) {
  if (table_info == nullptr) throw CZelMySQLPHPException(kErrMemory);
  if (table_info->Fields.empty()) throw CZelMySQLPHPException(kErrNoFields);
  const auto& mysql_table = zel::AsDriverInfo<CZelMySQLPHPTableInfo>(table_info);
  CheckChildren(*table_info);
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  CZelDatabaseInfo& database = Database();

  // The copy that the database info keeps, holding only the selected children (which the
  // copy links to itself), linked to the database info. It joins the list before the clauses
  // are built, so that a foreign key on the table itself finds it, and leaves it again when
  // building or writing fails.
  auto copy = std::make_unique<CZelMySQLPHPTableInfo>(mysql_table, 1);
  copy->SetDatabaseInfo(&database);
  // The move below empties `copy`, so this plain pointer is how the entry is reached afterwards.
  // It stays valid when the vector grows, because only the owning pointers are relocated.
  CZelMySQLPHPTableInfo* table = copy.get();
  database.Tables.push_back(std::move(copy));

  try {
    const ZelString& lf = connection.GetLineFeedChars();
    const int backquotes = connection.IsVer_3_23_6();
    const ZelString name = table->GetName();
    ZelString body;
    for (const auto& field : table->Fields) {
      // The separator goes in front of a line, so no comma trails the last one. Fields a and b
      // give lf, line a, comma, lf, line b; the closing lf is added after the keys.
      body += body.empty() ? lf : u"," + lf;
      body += u"  " + FieldLine(static_cast<const CZelMySQLPHPFieldInfo&>(*field), backquotes);
    }
    for (const auto& index : table->Indexes) {
      body += u"," + lf + u"  " + static_cast<const CZelMySQLPHPIndexInfo&>(*index).BuildQuery();
    }
    for (const auto& key : table->ForeignKeys) {
      body += u"," + lf + u"  " +
              static_cast<const CZelMySQLPHPForeignKeyInfo&>(*key).MySQLBuildQuery();
    }
    body += lf;
    const ZelString statement =
        u"CREATE TABLE " + zel::QuoteIdentifier(name, backquotes) + u" (" + body + u")";

    connection.WriteComment(zel::msg::kCommentTableStructure, name);
    connection.WriteQuery(statement, table->GetTableType(), table->GetCharSet(),
                          zel::Format(LoadMessageText(zel::msg::kEchoCreatingTable), {name}), 0);
  } catch (...) {
    // Searches by address, not by name, because an earlier entry may carry the same name and must
    // survive.
    for (auto it = database.Tables.begin(); it != database.Tables.end(); ++it) {
      if (it->get() == table) {
        database.Tables.erase(it);
        break;
      }
    }
    throw;
  }

  if (reload != 0) Create(connection_);
  return 1;
}

int CZelMySQLPHPTableSet::AddTable(const ZelString& /*name*/, const ZelString& /*src_name*/,
                                   int /*reload*/) {
  throw CZelMySQLPHPException(kErrUnsupported);
}

int CZelMySQLPHPTableSet::RemoveTable(int reload) { return RemoveTable(GetTableName(), reload); }

int CZelMySQLPHPTableSet::RemoveTable(const ZelString& name, int reload) {
  if (name.empty()) throw CZelMySQLPHPException(kErrDeleteTableNoName);
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  CZelDatabaseInfo& database = Database();
  connection.WriteQuery(
      u"DROP TABLE IF EXISTS " + zel::QuoteIdentifier(name, connection.IsVer_3_23_6()) + u";", u"",
      0);

  const size_t position = FindTable(name);
  if (position != kNoPosition) {
    // The cursor keeps its place in the list: no dangling current table, and the next
    // position moves with the entries after the dropped one.
    if (database.Tables[position].get() == current_table_) current_table_ = nullptr;
    if (next_position_ != kNoPosition && next_position_ > position) --next_position_;
    database.Tables.erase(database.Tables.begin() + static_cast<std::ptrdiff_t>(position));
  }

  if (reload != 0) {
    database_info_ = connection.GetDatabaseInfo(0, 0);
    MoveFirst();
  }
  return 1;
}

int CZelMySQLPHPTableSet::RenameTable(const ZelString& new_name, int reload) {
  return RenameTable(GetTableName(), new_name, reload);
}

int CZelMySQLPHPTableSet::RenameTable(const ZelString& old_name, const ZelString& new_name,
                                      int reload) {
  // Tested before the empty-name check, so two empty names also return 1 and an unopened set does
  // not throw here.
  if (old_name == new_name) return 1;
  if (old_name.empty() || new_name.empty()) throw CZelMySQLPHPException(kErrRenameTableNoName);
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  const size_t position = FindTable(old_name);
  // Unlike a drop, a rename needs a known table, so this comes before the write.
  if (position == kNoPosition) throw CZelMySQLPHPException(kErrRenameTableNotFound);
  const int backquotes = connection.IsVer_3_23_6();
  connection.WriteQuery(u"RENAME TABLE " + zel::QuoteIdentifier(old_name, backquotes) + u" TO " +
                            zel::QuoteIdentifier(new_name, backquotes) + u";",
                        u"", 0);
  // The entry is renamed in place, so a cursor standing on it stays valid and reports the new
  // name.
  database_info_->Tables[position]->SetName(new_name);
  if (reload != 0) Create(connection_);
  return 1;
}

// Still 0 while standing on the last table; it turns 1 once a further MoveNext has cleared the
// current one.
int CZelMySQLPHPTableSet::GetEOF() const {
  return current_table_ == nullptr && next_position_ == kNoPosition ? 1 : 0;
}

int CZelMySQLPHPTableSet::MoveFirst() {
  next_position_ = database_info_ != nullptr && !database_info_->Tables.empty() ? 0 : kNoPosition;
  return MoveNext();
}

// With two tables, MoveFirst leaves current 0 and next 1; the following call leaves current 1 and
// no next; the one after that clears the current table and returns 0. The size test covers a list
// that shrank since the last move.
int CZelMySQLPHPTableSet::MoveNext() {
  if (database_info_ == nullptr || next_position_ == kNoPosition ||
      next_position_ >= database_info_->Tables.size()) {
    current_table_ = nullptr;
    next_position_ = kNoPosition;
    return 0;
  }
  current_table_ = database_info_->Tables[next_position_].get();
  ++next_position_;
  if (next_position_ >= database_info_->Tables.size()) next_position_ = kNoPosition;
  return 1;
}

int CZelMySQLPHPTableSet::MovePrev() {
  if (current_table_ == nullptr || database_info_ == nullptr) return 0;
  const auto& tables = database_info_->Tables;
  // Starting at 1 means the first table never matches, so the cursor stays put there. On a match,
  // the table just left becomes the next one.
  for (size_t i = 1; i < tables.size(); ++i) {
    if (tables[i].get() == current_table_) {
      current_table_ = tables[i - 1].get();
      next_position_ = i;
      return 1;
    }
  }
  return 0;
}

int CZelMySQLPHPTableSet::MoveTo(const ZelString& name) {
  for (int found = MoveFirst(); found != 0; found = MoveNext()) {
    if (GetTableName() == name) return 1;
  }
  MoveFirst();
  return 0;
}

CZelMySQLPHPDatabaseConnection* CZelMySQLPHPTableSet::GetDatabaseConnection() const {
  return connection_;
}
