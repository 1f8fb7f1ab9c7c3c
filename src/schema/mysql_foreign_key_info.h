// One MySQL foreign key: the framework's foreign key with its two referential actions, its
// correctness check and the constraint clause that CREATE TABLE and ALTER TABLE ... ADD
// carry.
#pragma once

#include "model/foreign_actions.h"
#include "model/foreign_key_info.h"

namespace zel {

// The word written for an action: "NO ACTION", "RESTRICT", "CASCADE", "SET NULL",
// "SET DEFAULT"; an empty text for any other value.
ZelString ForeignActionWord(ForeignActions action);

}  // namespace zel

class CZelMySQLPHPForeignKeyInfo : public CZelForeignKeyInfo {
 public:
  // Both actions NO ACTION (0).
  CZelMySQLPHPForeignKeyInfo() = default;
  // The framework copy (referenced table, cloned pairs, no owner until SetTableInfo) plus
  // both actions.
  CZelMySQLPHPForeignKeyInfo(const CZelMySQLPHPForeignKeyInfo& other);
  ~CZelMySQLPHPForeignKeyInfo() override;

  // 4, this driver's kind.
  DBTypes GetDBType() const override;
  // In this order: teNameTooLong for a name over 64 characters; teCorrect without owning
  // table; teSelfReference for a selected key on its own table; teCorrect without database
  // info; for each pair, teForeignFieldNotSelected when the referencing or the referenced
  // field exists and is not selected, teSubPartMismatch when an index of the referenced
  // table holds the referenced text column with a prefix that is neither 0 nor the column's
  // length, teNoReferencedIndex when no selected index of the referenced table holds it (so
  // also when the referenced table is missing); teInvalidSymbols when the name holds one of
  // the database's garbage symbols; teForeignKeyCycle when HaveCycle finds one; teCorrect.
  ZelTypeErrors GetCorrect() const override;
  // A copy made by the copy constructor, owned by the caller; the argument has no effect.
  CZelMySQLPHPForeignKeyInfo* Clone(int only_selected) const override;
  // Foreign keys are not compared by content: always false, as in the framework.
  bool operator==(const CZelObjectInfo& other) const override;
  bool operator!=(const CZelObjectInfo& other) const override;
  ForeignActions GetActionUpdate() const override;
  ForeignActions GetActionDelete() const override;
  void SetActionUpdate(ForeignActions action) override;
  void SetActionDelete(ForeignActions action) override;

  // The constraint clause, without terminator, names always in backquotes:
  // "CONSTRAINT `key` FOREIGN KEY (`a`,`b`) REFERENCES `table` (`x`,`y`) ON DELETE word
  // ON UPDATE word". An empty text when it cannot be built: no owning table, no database
  // info, the referenced table missing, a pair missing or a field of a pair missing on
  // either side.
  ZelString MySQLBuildQuery() const;

 private:
  ForeignActions action_update_ = faNoAction;
  ForeignActions action_delete_ = faNoAction;
};
