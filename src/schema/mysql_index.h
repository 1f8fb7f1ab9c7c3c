// This driver's index object: reads one index of a table the script has created and changes
// it by writing a drop of the index followed by an add of the changed index.
#pragma once

#include <cstdint>

#include "schema/index.h"
#include "schema/mysql_table.h"

class CZelMySQLPHPIndexInfo;
class CZelMySQLPHPIndexFieldInfo;

// Getters and setters need the object attached to an index (Create found one) and throw
// CZelMySQLPHPException -3 otherwise, 2 when the index's description is not of this driver's
// kind. A setter detaches the object unless its `reload` is nonzero, which attaches it to the
// changed index by name.
class CZelMySQLPHPIndex : public CZelIndex {
 public:
  // Not attached; position -1.
  CZelMySQLPHPIndex() = default;
  // Copies share the table, connection and index.
  CZelMySQLPHPIndex(const CZelMySQLPHPIndex& other) = default;
  CZelMySQLPHPIndex& operator=(const CZelMySQLPHPIndex& other) = default;
  ~CZelMySQLPHPIndex() override = default;

  // Attaches the object to the index at a 0-based position of `table`'s description (not
  // owned; it must outlive the object). Without such an index the description stays as it
  // was; the position is stored either way.
  void Create(CZelMySQLPHPTable* table, int position);
  // Attaches the object to the last index named exactly `name` (letter case counts); without
  // one, description and position stay as they were.
  void Create(CZelMySQLPHPTable* table, const ZelString& name);

  ZelString GetIndexName() const override;
  int GetPrimaryKey() const override;
  int GetUnique() const override;
  int GetFieldCount() const override;
  // The column at `position`; throws -3 when there is none.
  CZelIndexFieldInfo* GetField(int position) const override;
  // The description, or null when not attached.
  CZelIndexInfo* GetIndexInfo() const override;
  // Each setter writes "ALTER TABLE `t` DROP INDEX `old`;" and then "ALTER TABLE `t` ADD
  // key-clause;" of the changed index, through the table, whose description then holds the
  // changed index in place of the old one (at the end of its list). Returns 1. Throws, before
  // anything is written: 18 when the index is no longer in the table's description under the
  // name it had when the object was attached (dropped or renamed meanwhile), -3 when the
  // changed clause names a field the table lacks, and the connection's file errors.
  int SetIndexName(const ZelString& name, int reload) override;
  int SetPrimaryKey(int primary_key, int reload) override;
  int SetUnique(int unique, int reload) override;
  CZelMySQLPHPDatabaseConnection* GetDatabaseConnection() const override;
  CZelMySQLPHPTableSet* GetTableSet() const override;
  CZelMySQLPHPTable* GetTable() const override;

  // The NULLable and SubPart of the column at `position`; throw -3 when there is none.
  int GetNullable(int position) const;
  int32_t GetSubPart(int position) const;
  int GetFullText() const;
  ZelString GetPacked() const;
  // Setters as above; SetSubPart throws -3 for a column position without column.
  int SetSubPart(int position, int32_t sub_part, int reload);
  int SetFullText(int full_text, int reload);
  int SetPacked(const ZelString& packed, int reload);

 private:
  // The description of this driver's kind; throws -3 when not attached, 2 for another kind.
  CZelMySQLPHPIndexInfo& Info() const;
  // The MySQL column at `position` of `index`; throws -3 when there is none.
  static CZelMySQLPHPIndexFieldInfo& Column(const CZelMySQLPHPIndexInfo& index, int position);
  // Re-creates the index with `change` applied to a copy of its description.
  template <typename Change>
  int Recreate(Change change, int reload);

  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
  CZelMySQLPHPTable* table_ = nullptr;
  CZelIndexInfo* index_info_ = nullptr;
  int32_t position_ = -1;
  // The name of the entry when the object was attached to it.
  ZelString attached_name_;
};
