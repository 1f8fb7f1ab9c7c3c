// This driver's table: writes the ALTER TABLE statements that add and drop columns, indexes
// and foreign keys of a table the script has created, and TRUNCATE TABLE; hands renames to
// the table set and to the field object; keeps the table's description in the connection's
// database info in step; and hands out the field, index and foreign-key objects.
#pragma once

#include <memory>
#include <vector>

#include "schema/mysql_table_set.h"
#include "schema/table.h"

class CZelDatabaseInfo;
class CZelMySQLPHPField;
class CZelMySQLPHPForeignKey;
class CZelMySQLPHPIndex;

// Operations that change the table throw CZelMySQLPHPException: the codes below, -3 when the
// table is not attached to a description (Create found none), and the connection's file
// errors. Failures are thrown before anything is written. Lookups on a table without
// description answer 0, -1 or an empty text.
class CZelMySQLPHPTable : public CZelTable {
 public:
  // Not attached.
  CZelMySQLPHPTable();
  // Copies share the connection, table set, database info and description; the field,
  // index and foreign-key objects belong to one table object, so a copy starts without them.
  CZelMySQLPHPTable(const CZelMySQLPHPTable& other);
  CZelMySQLPHPTable& operator=(const CZelMySQLPHPTable& other);
  // Deletes the field, index and foreign-key objects handed out last.
  ~CZelMySQLPHPTable() override;

  // Attaches the table to the first table of the connection's database info named exactly
  // `name` (letter case counts); without one the description stays as it was. `table_set`
  // is not owned and must outlive the table.
  void Create(CZelMySQLPHPTableSet* table_set, const ZelString& name);
  // The description's table type; empty without one.
  ZelString GetTableType() const;

  int GetFieldIndexByName(const ZelString& name) const override;
  int GetIndexIndexByName(const ZelString& name) const override;
  int GetFieldCount() const override;
  int GetIndexCount() const override;
  int GetForeignKeyCount() const override;
  // The object handed out before of the same kind is deleted; the new one is attached to
  // the column, index or foreign key at `position` and belongs to the table.
  CZelField* GetField(int position) override;
  CZelIndex* GetIndex(int position) override;
  CZelForeignKey* GetForeignKey(int position) override;
  ZelString GetFieldName(int position) const override;
  ZelString GetIndexName(int position) const override;
  ZelString GetForeignKeyName(int position) const override;
  ZelString GetTableName() const override;
  // Has the table set rename the table (errors of RenameTable propagate) and attaches the
  // table to it under the new name.
  int SetTableName(const ZelString& name) override;
  // Writes "ALTER TABLE `t` ADD COLUMN `c` type null-word default extra;" (blanks left by
  // empty parts stay) and appends a copy of the info to the description. Throws -3 for a
  // null info, 2 for one of another kind.
  int AddFieldEx(const CZelFieldInfo* field_info, int reload) override;
  // Writes "ALTER TABLE `t` ADD key-clause;" and appends a copy of the info to the
  // description. The clause is built from that copy, attached to this table, so its columns
  // name this table's fields. Throws -3 for a null info or a column whose field the table
  // lacks, 2 for an info of another kind.
  int AddIndexEx(const CZelIndexInfo* index_info, int reload) override;
  // Writes "ALTER TABLE `t` ADD constraint-clause" (no semicolon; names always in
  // backquotes; the clause may be empty) and appends a copy of the info, attached to this
  // table, from which the clause is built. Throws -3 for a null info, 2 for another kind.
  int AddForeignKeyEx(const CZelForeignKeyInfo* foreign_key_info, int reload) override;
  // Each writes "ALTER TABLE `t` DROP COLUMN|INDEX|FOREIGN KEY `name`;" and deletes the
  // first entry of that exact name from the description; objects handed out earlier for it
  // must not be used afterwards. Throws 16, 18 or 19 when there is no such entry (by name or
  // position).
  int RemoveField(int position, int reload) override;
  int RemoveField(const ZelString& name, int reload) override;
  int RemoveIndex(int position, int reload) override;
  int RemoveIndex(const ZelString& name, int reload) override;
  int RemoveForeignKey(int position, int reload) override;
  int RemoveForeignKey(const ZelString& name, int reload) override;
  // Renames through the column's field object (SetFieldName), which restates the column.
  // Throws 17 when there is no such column.
  int RenameField(int position, const ZelString& new_name, int reload) override;
  int RenameField(const ZelString& old_name, const ZelString& new_name, int reload) override;
  // Writes "TRUNCATE TABLE `t`;"; the description does not change.
  int ClearAll() override;
  CZelTableInfo* GetTableInfo() const override;
  CZelMySQLPHPDatabaseConnection* GetDatabaseConnection() const override;
  CZelMySQLPHPTableSet* GetTableSet() const override;
  // Not supported: throws CZelMySQLPHPException 1.
  virtual int AddField(const ZelString& name, const ZelString& type, const ZelString& extra,
                       int reload);

 private:
  // The connection and the description; throw -3 when missing.
  CZelMySQLPHPDatabaseConnection& Connection() const;
  CZelTableInfo& Info() const;
  // The table's name as the statements write it (the identifier-quoting rule).
  ZelString QuotedTableName() const;
  // Re-attaches the table under its current name when `reload` is nonzero.
  void Reload(int reload);
  // Writes "ALTER TABLE `t` DROP <what> `name`;", deletes the first entry of `list` named
  // exactly `name` and reloads; throws `not_found` when there is no such entry.
  template <typename T>
  int RemoveEntry(std::vector<std::unique_ptr<T>>& list, const ZelString& name,
                  const char16_t* what, int not_found, int reload);

  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
  CZelMySQLPHPTableSet* table_set_ = nullptr;
  std::unique_ptr<CZelMySQLPHPField> field_;
  std::unique_ptr<CZelMySQLPHPIndex> index_;
  std::unique_ptr<CZelMySQLPHPForeignKey> foreign_key_;
  CZelDatabaseInfo* database_info_ = nullptr;
  CZelTableInfo* table_info_ = nullptr;
};
