// This driver's foreign-key object: reads one foreign key of a table the script has created
// and changes it by writing a drop of the foreign key followed by an add of the changed one.
#pragma once

#include <cstdint>

#include "schema/foreign_key.h"
#include "schema/mysql_table.h"

class CZelMySQLPHPForeignKeyInfo;

// Getters and setters need the object attached to a foreign key (Create found one) and throw
// CZelMySQLPHPException -3 otherwise, 2 when the description is not of this driver's kind. A
// setter detaches the object unless its `reload` is nonzero, which attaches it to the changed
// foreign key by name.
class CZelMySQLPHPForeignKey : public CZelForeignKey {
 public:
  // Not attached; position -1.
  CZelMySQLPHPForeignKey() = default;
  // Copies share the table, connection and foreign key.
  CZelMySQLPHPForeignKey(const CZelMySQLPHPForeignKey& other) = default;
  CZelMySQLPHPForeignKey& operator=(const CZelMySQLPHPForeignKey& other) = default;
  ~CZelMySQLPHPForeignKey() override = default;

  // Attaches the object to the foreign key at a 0-based position of `table`'s description
  // (not owned; it must outlive the object). Without such a foreign key the description
  // stays as it was; the position is stored either way.
  void Create(CZelMySQLPHPTable* table, int position);
  // Attaches the object to the first foreign key named exactly `name` (letter case counts);
  // without one, description and position stay as they were.
  void Create(CZelMySQLPHPTable* table, const ZelString& name);

  ZelString GetForeignKeyName() const override;
  // Each setter writes "ALTER TABLE `t` DROP FOREIGN KEY `old`;" and then "ALTER TABLE `t`
  // ADD constraint-clause" of the changed foreign key, through the table, whose description
  // then holds the changed key in place of the old one (at the end of its list). Throws,
  // before anything is written: 19 when the foreign key is no longer in the table's
  // description under the name it had when the object was attached (dropped or renamed
  // meanwhile), and the connection's file errors.
  void SetForeignKeyName(const ZelString& name, int reload) override;
  ForeignActions GetActionUpdate() const override;
  ForeignActions GetActionDelete() const override;
  void SetActionUpdate(ForeignActions action, int reload) override;
  void SetActionDelete(ForeignActions action, int reload) override;
  int GetFieldCount() const override;
  // The pair at `position`, or null when there is none.
  CZelForeignKeyFieldInfo* GetForeignKeyFieldInfo(int position) const override;
  // The description, or null when not attached.
  CZelForeignKeyInfo* GetForeignKeyInfo() const override;
  CZelMySQLPHPDatabaseConnection* GetDatabaseConnection() const override;
  CZelMySQLPHPTableSet* GetTableSet() const override;
  CZelMySQLPHPTable* GetTable() const override;

 private:
  // The description of this driver's kind; throws -3 when not attached, 2 for another kind.
  CZelMySQLPHPForeignKeyInfo& Info() const;
  // Re-creates the foreign key with `change` applied to a copy of its description.
  template <typename Change>
  void Recreate(Change change, int reload);

  CZelForeignKeyInfo* foreign_key_info_ = nullptr;
  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
  CZelMySQLPHPTable* table_ = nullptr;
  int32_t position_ = -1;
  // The name of the entry when the object was attached to it.
  ZelString attached_name_;
};
