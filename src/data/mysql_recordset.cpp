/*
 * Turns rows that the host fills in into INSERT statements, which it streams through the table's
 * connection. Create binds the table and fixes the field count on which each later row and loop
 * relies. AddNew or AddBulk then sets the mode and loads the field defaults, the host overwrites
 * what it wants, and Update ends the mode and writes. Both kinds of write share StatementHead for
 * the column list, CurrentTimeColumns for the per-field flags, and PutRow with PutValue for the
 * values, so columns and values stay in the same order.
 */
#include "data/mysql_recordset.h"

#include "data/sql_literal.h"
#include "data/statement_buffer.h"
#include "frame/exception.h"
#include "frame/message_ids.h"
#include "model/table_info.h"
#include "mysqltypes/mysql_type_text.h"
#include "schema/mysql_table.h"
#include "script/mysql_database_connection.h"
#include "script/script_quoting.h"

CZelMySQLPHPRecordset::CZelMySQLPHPRecordset() { quant_ = 100; }

CZelMySQLPHPRecordset::~CZelMySQLPHPRecordset() = default;

void CZelMySQLPHPRecordset::Create(CZelMySQLPHPTable* table, int /*option*/) {
  if (table == nullptr) throw CZelMySQLPHPException(kErrMemory);
  connection_ = table->GetDatabaseConnection();
  table_ = table;
  // Calling Create again replaces the whole current row, so value pointers obtained earlier from
  // GetFieldValue must not be used afterwards.
  field_count_ = static_cast<uint32_t>(table->GetFieldCount());
  // The fields are read from the table's description directly: the table's GetField would
  // delete a field object the host holds.
  current_row_.assign(field_count_, CZelVariant());
  const CZelTableInfo* info = table->GetTableInfo();
  for (uint32_t i = 0; i < field_count_; ++i) {
    const CZelFieldInfo* field = info != nullptr ? info->Fields[i].get() : nullptr;
    if (field != nullptr) current_row_[i].SetDataType(field->GetDataType());
  }
  // A table without a connection can still be opened; the failure comes from Connection() when a
  // statement is to be written.
  if (connection_ != nullptr) {
    connection_->WriteComment(zel::msg::kCommentDumpingData, table->GetTableName());
  }
}

// Also checks table_, which StatementHead dereferences without a test of its own. The two Update
// helpers therefore call this before they build the head.
CZelMySQLPHPDatabaseConnection& CZelMySQLPHPRecordset::Connection() const {
  if (connection_ == nullptr || table_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  return *connection_;
}

// Missing table information, an index past the described fields and an empty field slot all count
// as having no default, which FillDefaults turns into a fresh CZelVariant.
const CZelVariant* CZelMySQLPHPRecordset::FieldDefault(uint32_t i) const {
  const CZelTableInfo* info = table_ != nullptr ? table_->GetTableInfo() : nullptr;
  if (info == nullptr || i >= info->Fields.size() || info->Fields[i] == nullptr) return nullptr;
  return info->Fields[i]->GetDefault();
}

// `row` must have room for field_count_ values, since its length cannot be checked here.
void CZelMySQLPHPRecordset::FillDefaults(Row row) const {
  for (uint32_t i = 0; i < field_count_; ++i) {
    const CZelVariant* value = FieldDefault(i);
    row[i] = value != nullptr ? *value : CZelVariant();
  }
}

int CZelMySQLPHPRecordset::GetNextRecordset(CZelTable* /*table*/, const CZelFilterInfo* /*filter*/,
                                            int /*option*/) {
  return 0;
}

int32_t CZelMySQLPHPRecordset::GetRecordCount() const { return 0; }

int CZelMySQLPHPRecordset::SetSort(const ZelString& /*field_name*/, int /*descending*/) {
  throw CZelMySQLPHPException(kErrUnsupported);
}
int CZelMySQLPHPRecordset::DeleteRecord() { throw CZelMySQLPHPException(kErrUnsupported); }
int CZelMySQLPHPRecordset::Edit() { throw CZelMySQLPHPException(kErrUnsupported); }
int CZelMySQLPHPRecordset::MoveFirst() { throw CZelMySQLPHPException(kErrUnsupported); }
int CZelMySQLPHPRecordset::MoveNext() { throw CZelMySQLPHPException(kErrUnsupported); }
int CZelMySQLPHPRecordset::MoveOffset(int32_t /*offset*/) {
  throw CZelMySQLPHPException(kErrUnsupported);
}
int CZelMySQLPHPRecordset::MovePrev() { throw CZelMySQLPHPException(kErrUnsupported); }
int CZelMySQLPHPRecordset::SetSort(int /*field_number*/, int /*descending*/) {
  throw CZelMySQLPHPException(kErrUnsupported);
}

int CZelMySQLPHPRecordset::GetFieldCount() const { return static_cast<int>(field_count_); }
int CZelMySQLPHPRecordset::GetEOF() const { return 1; }
int CZelMySQLPHPRecordset::IsEditMode() const { return mode_ != kIdle ? 1 : 0; }

int CZelMySQLPHPRecordset::AddNew() {
  mode_ = kAddNew;
  FillDefaults(current_row_.data());
  return 1;
}

int CZelMySQLPHPRecordset::AddBulk(Row row) {
  // Tested before the mode changes, so a refused call leaves the recordset in the mode it had.
  if (row == nullptr) throw CZelMySQLPHPException(kErrMemory);
  mode_ = kAddBulk;
  FillDefaults(row);
  return 1;
}

int CZelMySQLPHPRecordset::Update(int save) {
  if (IsEditMode() == 0) throw CZelMySQLPHPException(kErrRecordsetWrongMode);
  // The mode is remembered and cleared before anything is written. If the write throws, the
  // recordset is already idle, and another Update needs a new AddNew or AddBulk first.
  const int32_t mode = mode_;
  mode_ = kIdle;
  if (save == 0) return 0;
  if (mode == kAddNew) {
    UpdateAddNew();
    return 1;
  }
  if (mode == kAddBulk) {
    if (bulk_rows_.empty()) return 0;
    UpdateAddBulk();
    return 1;
  }
  return 0;
}

CZelVariant* CZelMySQLPHPRecordset::GetFieldValue(const ZelString& field_name) {
  return table_ != nullptr ? GetFieldValue(table_->GetFieldIndexByName(field_name)) : nullptr;
}

// Returns a pointer into current_row_, so changes made through it go straight into the next
// single-row INSERT, with no mode check.
CZelVariant* CZelMySQLPHPRecordset::GetFieldValue(int field_number) {
  if (field_number < 0 || static_cast<uint32_t>(field_number) >= field_count_) return nullptr;
  return &current_row_[static_cast<size_t>(field_number)];
}

// The mode is tested before the name is looked up, so an idle recordset throws even for an unknown
// name. Without a table the index is -1, which the overload below answers with 0.
int CZelMySQLPHPRecordset::SetFieldValue(const ZelString& field_name, const CZelVariant* value) {
  if (mode_ == kIdle) throw CZelMySQLPHPException(kErrRecordsetWrongMode);
  return SetFieldValue(table_ != nullptr ? table_->GetFieldIndexByName(field_name) : -1, value);
}

// The checks run in the order mode, number, value: a number outside the row returns 0 even when
// `value` is null. Only current_row_ changes; the rows of a batch are the host's own memory and
// are set there.
int CZelMySQLPHPRecordset::SetFieldValue(int field_number, const CZelVariant* value) {
  if (mode_ == kIdle) throw CZelMySQLPHPException(kErrRecordsetWrongMode);
  if (field_number < 0 || static_cast<uint32_t>(field_number) >= field_count_) return 0;
  if (value == nullptr) throw CZelMySQLPHPException(kErrMemory);
  current_row_[static_cast<size_t>(field_number)] = *value;
  return 1;
}

CZelMySQLPHPDatabaseConnection* CZelMySQLPHPRecordset::GetDatabaseConnection() const {
  return connection_;
}

CZelMySQLPHPTableSet* CZelMySQLPHPRecordset::GetTableSet() const {
  return table_ != nullptr ? table_->GetTableSet() : nullptr;
}

CZelMySQLPHPTable* CZelMySQLPHPRecordset::GetTable() const { return table_; }

// Needs an opened recordset. The names follow field order, the order in which PutRow writes the
// values.
ZelString CZelMySQLPHPRecordset::StatementHead() const {
  ZelString head = u"INSERT INTO " + zel::BackquoteIdentifier(table_->GetTableName()) + u" (";
  for (uint32_t i = 0; i < field_count_; ++i) {
    if (i != 0) head += u',';
    head += zel::BackquoteIdentifier(table_->GetFieldName(static_cast<int>(i)));
  }
  head += u") VALUES ";
  return head;
}

// The result has field_count_ entries even without table information, so PutRow can index it
// freely; fields that are not described stay false.
std::vector<bool> CZelMySQLPHPRecordset::CurrentTimeColumns() const {
  std::vector<bool> columns(field_count_, false);
  const CZelTableInfo* info = table_ != nullptr ? table_->GetTableInfo() : nullptr;
  for (uint32_t i = 0; info != nullptr && i < field_count_ && i < info->Fields.size(); ++i) {
    const CZelFieldInfo* field = info->Fields[i].get();
    columns[i] = field != nullptr && zel::HasCurrentTimeDefault(*field);
  }
  return columns;
}

// Both the column flag and the text must match: NOW() in a flagged column is written as NOW(),
// while the same text in a VARCHAR column goes through PutSqlLiteral like other values. NULL is
// passed on before its text is read.
void CZelMySQLPHPRecordset::PutValue(zel::StatementSink& statement, const CZelVariant& value,
                                     bool current_time_column) {
  // The current time that a TIMESTAMP or DATETIME column takes as its default stands bare:
  // quoted it would be a string that is no date.
  if (current_time_column && value.IsNull() == 0) {
    const ZelString text = value.GetWString();
    if (zel::IsCurrentTimestampText(text)) {
      statement.Put(text);
      return;
    }
  }
  zel::PutSqlLiteral(statement, value);
}

// `row` and `current_time` must each hold at least field_count_ entries.
void CZelMySQLPHPRecordset::PutRow(zel::StatementSink& statement, const CZelVariant* row,
                                   const std::vector<bool>& current_time) const {
  statement.Put(u"(");
  for (uint32_t i = 0; i < field_count_; ++i) {
    if (i != 0) statement.Put(u",");
    PutValue(statement, row[i], current_time[i]);
  }
  statement.Put(u")");
}

void CZelMySQLPHPRecordset::UpdateAddNew() {
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  const ZelString head = StatementHead();
  const std::vector<bool> current_time = CurrentTimeColumns();
  // Head and flags are built beforehand, so a failure in making them leaves the script untouched.
  // The lambda borrows these locals by reference and must have run by the time this method
  // returns.
  connection.WriteStreamedQuery(
      [&](zel::StatementSink& statement) {
        statement.Put(head);
        PutRow(statement, current_row_.data(), current_time);
        statement.Put(u";");
      },
      u"", 0);
}

void CZelMySQLPHPRecordset::UpdateAddBulk() {
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  // Every row is checked before the statement starts: nothing is written for a batch that
  // cannot be written whole.
  for (const Row row : bulk_rows_) {
    if (row == nullptr) throw CZelMySQLPHPException(kErrMemory);
  }
  const ZelString head = StatementHead();
  const std::vector<bool> current_time = CurrentTimeColumns();
  connection.WriteStreamedQuery(
      [&](zel::StatementSink& statement) {
        statement.Put(head);
        // The comma goes before each row but the first, so three rows give (...),(...),(...) and
        // then the semicolon. Update has already turned away an empty batch, which would leave
        // VALUES with nothing after it.
        for (size_t r = 0; r < bulk_rows_.size(); ++r) {
          if (r != 0) statement.Put(u",");
          PutRow(statement, bulk_rows_[r], current_time);
        }
        statement.Put(u";");
      },
      u"", 0);
}
