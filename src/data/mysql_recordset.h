// This driver's recordset: write-only, it turns each row added into one INSERT statement and
// each batch of rows into one multi-row INSERT in the script. It cannot read, walk, edit,
// delete or sort rows.
#pragma once

#include <cstdint>
#include <vector>

#include "data/recordset.h"
#include "data/statement_buffer.h"
#include "data/variant.h"
#include "schema/mysql_table.h"

// Modes: idle, adding one row (AddNew), adding a batch (AddBulk). Failures throw
// CZelMySQLPHPException before anything is written: 4 in the wrong mode, 1 for what a
// write-only target cannot do, -3 when the recordset is not opened (Create) or a needed
// argument is null; the connection's file errors (and -3 when its memory is short) come
// while a statement is written, which then stays incomplete in the script.
//
// A statement goes into the script as it is made, value by value, without a copy of it or of
// a value's literal (the connection's WriteStreamedQuery), so a row of any size is written in
// memory bounded apart from the row itself.
//
// A recordset owns its current row, so it cannot be copied.
class CZelMySQLPHPRecordset : public CZelRecordset {
 public:
  // Not opened, idle, no fields, no bulk rows; the kept value is 100.
  CZelMySQLPHPRecordset();
  CZelMySQLPHPRecordset(const CZelMySQLPHPRecordset&) = delete;
  CZelMySQLPHPRecordset& operator=(const CZelMySQLPHPRecordset&) = delete;
  // Destroys the current row; the bulk rows are the host's and are left alone.
  ~CZelMySQLPHPRecordset() override;

  // Opens the recordset on `table` (not owned; it must outlive the recordset): a new current
  // row of one value per field, each tagged with its field's data type, and, with comments
  // on, comment text 221 with the table name. The mode is kept. `option` is not used.
  // Throws -3 for a null table.
  void Create(CZelMySQLPHPTable* table, int option);

  // 0: a script target reads no rows.
  int GetNextRecordset(CZelTable* table, const CZelFilterInfo* filter, int option) override;
  int32_t GetRecordCount() const override;
  // Sorting, deleting, editing and moving throw code 1: the recordset is write-only.
  int SetSort(const ZelString& field_name, int descending) override;
  int DeleteRecord() override;
  // The fields of the table at Create.
  int GetFieldCount() const override;
  int Edit() override;
  int MoveFirst() override;
  int MoveNext() override;
  int MoveOffset(int32_t offset) override;
  // 1: there is never a row to read.
  int GetEOF() const override;
  int MovePrev() override;
  // 1 unless idle.
  int IsEditMode() const override;
  int SetSort(int field_number, int descending) override;
  // Adding one row: every value of the current row becomes a copy of its field's default.
  // Returns 1.
  int AddNew() override;
  // Adding a batch: each of the field-count values of the host's `row` becomes a copy of its
  // field's default; the host then sets the values and hands the rows over (SetBulkRows).
  // Returns 1. Throws -3 for a null row.
  int AddBulk(Row row) override;
  // Throws 4 while idle; otherwise goes idle. Zero `save` drops the row or batch and returns
  // 0. Otherwise writes "INSERT INTO `t` (`a`,`b`) VALUES (...);" for the current row, or
  // one INSERT with a parenthesised row per bulk row for a batch, and returns 1. A batch
  // without bulk rows writes nothing (a statement without rows would stop the script) and
  // returns 0. The bulk rows are kept for the next batch until SetBulkRows replaces them.
  // Table and field names are always in backquotes. On a TIMESTAMP or DATETIME column whose
  // default is the current time, a value that names the current time (CURRENT_TIMESTAMP,
  // NOW() and their kin, as such a default copied by AddNew or AddBulk is) is written bare.
  int Update(int save) override;
  // The value of a field of the current row, owned by the recordset; null for an unknown
  // name or a number outside the row.
  CZelVariant* GetFieldValue(const ZelString& field_name) override;
  CZelVariant* GetFieldValue(int field_number) override;
  // Value `field_number` of the current row becomes a copy of `value`; returns 1, or 0 for a
  // number outside the row or a name the table lacks. Throws 4 while idle, -3 for a null
  // value.
  int SetFieldValue(const ZelString& field_name, const CZelVariant* value) override;
  int SetFieldValue(int field_number, const CZelVariant* value) override;
  CZelMySQLPHPDatabaseConnection* GetDatabaseConnection() const override;
  CZelMySQLPHPTableSet* GetTableSet() const override;
  CZelMySQLPHPTable* GetTable() const override;

  // For writers that format the rows of this recordset's statements themselves
  // (CZelMySQLPHPDatabaseConnection::WriteFormattedQuery): the head of every INSERT,
  // "INSERT INTO `t` (`a`,`b`) VALUES ", and for each field whether it is a TIMESTAMP or
  // DATETIME column whose default is the current time, where a value that names the current
  // time (CURRENT_TIMESTAMP, NOW() and their kin) stands bare.
  ZelString StatementHead() const;
  std::vector<bool> CurrentTimeColumns() const;

 protected:
  // Write the statement of the current row and of the bulk rows.
  void UpdateAddNew();
  void UpdateAddBulk();

 private:
  enum Mode : int32_t { kIdle = 0, kAddNew = 2, kAddBulk = 4 };

  // The connection; throws -3 when the recordset is not opened.
  CZelMySQLPHPDatabaseConnection& Connection() const;
  // Field i's default value (null when it has none).
  const CZelVariant* FieldDefault(uint32_t i) const;
  // Each of the field-count values of `row` becomes a copy of its field's default (NULL
  // without one).
  void FillDefaults(Row row) const;
  // The value's literal; on such a column the current time (CURRENT_TIMESTAMP, NOW() and
  // their kin) stands bare.
  static void PutValue(zel::StatementSink& statement, const CZelVariant& value,
                       bool current_time_column);
  // "(" and the literals of the field-count values of `row`, separated by ",", then ")".
  void PutRow(zel::StatementSink& statement, const CZelVariant* row,
              const std::vector<bool>& current_time) const;

  int32_t mode_ = kIdle;
  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
  CZelMySQLPHPTable* table_ = nullptr;
  uint32_t field_count_ = 0;
  std::vector<CZelVariant> current_row_;
};
