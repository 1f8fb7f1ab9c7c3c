// The framework's recordset: the rows of one table, read, walked and edited, or, for a
// write-only target, added one at a time or in batches.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/text.h"

class CZelDatabaseConnection;
class CZelFilterInfo;
class CZelTable;
class CZelTableSet;
class CZelVariant;

class CZelRecordset {
 public:
  // One row of a batch: the first of field-count values in field order, owned by the host.
  using Row = CZelVariant*;

  virtual ~CZelRecordset() = default;

  // The rows of another table through a filter; 0 when the driver reads no rows.
  virtual int GetNextRecordset(CZelTable* table, const CZelFilterInfo* filter, int option) = 0;
  virtual int32_t GetRecordCount() const = 0;
  virtual int SetSort(const ZelString& field_name, int descending) = 0;
  virtual int DeleteRecord() = 0;
  virtual int GetFieldCount() const = 0;
  virtual int Edit() = 0;
  virtual int MoveFirst() = 0;
  virtual int MoveNext() = 0;
  virtual int MoveOffset(int32_t offset) = 0;
  virtual int GetEOF() const = 0;
  virtual int MovePrev() = 0;
  // 1 while a row or a batch is being added or edited.
  virtual int IsEditMode() const = 0;
  virtual int SetSort(int field_number, int descending) = 0;
  // Starts a new row in the recordset's current row.
  virtual int AddNew() = 0;
  // Starts a row of a batch in the host's `row`.
  virtual int AddBulk(Row row) = 0;
  // Ends the row or batch begun: nonzero `save` stores it, zero drops it.
  virtual int Update(int save) = 0;
  // The value of a field of the current row, owned by the recordset; null for a name or
  // number the row does not have.
  virtual CZelVariant* GetFieldValue(const ZelString& field_name) = 0;
  virtual CZelVariant* GetFieldValue(int field_number) = 0;
  // Sets a field of the current row to a copy of `value`.
  virtual int SetFieldValue(const ZelString& field_name, const CZelVariant* value) = 0;
  virtual int SetFieldValue(int field_number, const CZelVariant* value) = 0;
  virtual CZelDatabaseConnection* GetDatabaseConnection() const = 0;
  virtual CZelTableSet* GetTableSet() const = 0;
  virtual CZelTable* GetTable() const = 0;
  // A slot for drivers; the base returns an empty text and nothing in this library uses it.
  virtual ZelString ReservedText() const { return ZelString(); }
  // Replaces the rows of the next batch by `rows` (the pointers only: the rows stay the
  // host's and must stay valid until the batch is written). Returns 0.
  virtual int SetBulkRows(std::vector<Row> rows) {
    bulk_rows_ = std::move(rows);
    return 0;
  }
  // A slot for drivers; the base does nothing and nothing in this library uses it.
  virtual void ReservedOperation() {}

  // A value kept for the host (100 for this driver); the library only sets and copies it.
  int32_t GetQuant() const { return quant_; }
  void SetQuant(int32_t quant) { quant_ = quant; }

 protected:
  CZelRecordset() = default;
  CZelRecordset(const CZelRecordset&) = default;
  CZelRecordset& operator=(const CZelRecordset&) = default;

  int32_t quant_ = 0;
  // The rows of the next batch, in order; not owned.
  std::vector<Row> bulk_rows_;
};
