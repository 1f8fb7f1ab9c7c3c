// This driver's table set: writes CREATE TABLE, DROP TABLE IF EXISTS and RENAME TABLE into the
// script, keeps the connection's database info in step (each created table is added to it as
// a copy) and walks that database info's tables with a cursor.
#pragma once

#include <cstddef>

#include "schema/table_set.h"
#include "script/mysql_database_connection.h"

class CZelDatabaseInfo;

// Every operation that writes throws CZelMySQLPHPException: the codes below, -3 when the
// table set has not been opened (Create), and the connection's file errors. Failures are
// thrown before anything is written.
//
// The database info is the connection's: a NewDB, SelectDB or Create on the connection
// renews it, and the table set must then be opened again.
class CZelMySQLPHPTableSet : public CZelTableSet {
 public:
  // Not opened: no connection, no database info, no current table.
  CZelMySQLPHPTableSet() = default;
  // Copies share the connection and its database info and start on the same cursor.
  CZelMySQLPHPTableSet(const CZelMySQLPHPTableSet& other) = default;
  CZelMySQLPHPTableSet& operator=(const CZelMySQLPHPTableSet& other) = default;
  ~CZelMySQLPHPTableSet() override = default;

  // Opens the table set on `connection` (not owned; it must outlive the table set): takes
  // its database info and puts the cursor on the first table.
  void Create(CZelMySQLPHPDatabaseConnection* connection);

  // The current table's name; empty when there is none.
  ZelString GetTableName() const override;
  // Writes "CREATE TABLE `name` (...)" with one line per selected field, then a key clause
  // per selected index and a constraint clause per selected foreign key, in the
  // table-creating wrapper with the table's type and character set (comment text 220 first
  // when comments are on, echo text 253). Then a copy of the info holding only its selected
  // children, linked to the database info (and its children to the copy), is appended to
  // the database info's tables. The clauses are built from that copy, so that a foreign key
  // on the table itself finds it. `table_info` stays the caller's.
  // Throws, before writing: -3 for a null info; 5 when the info has no fields; 2 when the
  // info, a selected field, index or foreign key is not of this driver's kind; -3 for a null
  // entry in the info's lists, and when an index names a field the table does not have.
  int AddTableEx(const CZelTableInfo* table_info, int reload) override;
  // The current table's, see below.
  int RemoveTable(int reload) override;
  // Writes "DROP TABLE IF EXISTS `name`;" (also for a name no table carries) and deletes the
  // first table of that exact name from the database info. The cursor stays where it was;
  // if it stood on the dropped table, there is no current table until the next move.
  // Throws 6 for an empty name.
  int RemoveTable(const ZelString& name, int reload) override;
  // The current table's, see below.
  int RenameTable(const ZelString& new_name, int reload) override;
  // Equal names: nothing, 1. Otherwise writes "RENAME TABLE `old` TO `new`;" and renames the
  // first table of the exact old name. Throws 8 when a name is empty, 9 when no table has
  // the old name.
  int RenameTable(const ZelString& old_name, const ZelString& new_name, int reload) override;
  // 1 when there is neither a current table nor a next one.
  int GetEOF() const override;
  // Stands on the first table; 0 when there is none.
  int MoveFirst() override;
  // Stands on the next table; at the end no table is current and the result is 0.
  int MoveNext() override;
  // Stands on the table before the current one; 0 (nothing changes) when there is no
  // current table or it is the first.
  int MovePrev() override;
  // Stands on the first table of exactly this name (letter case counts); without one on the
  // first table again, with result 0.
  int MoveTo(const ZelString& name) override;
  // The connection, or null before Create.
  CZelMySQLPHPDatabaseConnection* GetDatabaseConnection() const override;
  // Not supported: throws CZelMySQLPHPException 1.
  virtual int AddTable(const ZelString& name, const ZelString& src_name, int reload);

  // The database info whose tables the set walks; owned by the connection.
  CZelDatabaseInfo* GetDatabaseInfo() const { return database_info_; }

 private:
  static constexpr size_t kNoPosition = static_cast<size_t>(-1);

  // The connection and database info; throws -3 before Create.
  CZelMySQLPHPDatabaseConnection& Connection() const;
  CZelDatabaseInfo& Database() const;
  // Position of the first table of exactly this name, or kNoPosition.
  size_t FindTable(const ZelString& name) const;

  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
  CZelDatabaseInfo* database_info_ = nullptr;
  CZelTableInfo* current_table_ = nullptr;
  size_t next_position_ = kNoPosition;
};
