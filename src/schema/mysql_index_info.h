// One MySQL index: the framework's index with its kind (primary key, unique, full text), its
// correctness check and the key clause that CREATE TABLE and ALTER TABLE ... ADD carry.
#pragma once

#include <cstdint>
#include <vector>

#include "model/index_info.h"

class CZelMySQLPHPIndexInfo : public CZelIndexInfo {
 public:
  // A plain key: the three flags 0, Packed empty.
  CZelMySQLPHPIndexInfo() = default;
  // The name is stored trimmed (SetName), then the flags and Packed.
  CZelMySQLPHPIndexInfo(const ZelString& name, int32_t primary_key, int32_t unique,
                        int32_t full_text, const ZelString& packed);
  // The framework copy (cloned columns, no owner until SetTableInfo) plus the flags and
  // Packed.
  CZelMySQLPHPIndexInfo(const CZelMySQLPHPIndexInfo& other);
  ~CZelMySQLPHPIndexInfo() override;

  // 4, this driver's kind.
  DBTypes GetDBType() const override;
  // In this order: teNameTooLong for a name over 64 characters; teIndexFieldNotSelected when
  // a column's field (found in the owning table by the column's field ID) is not selected;
  // teCorrect without owning table or database info; teInvalidSymbols when the name holds
  // one of the database's garbage symbols; teCorrect otherwise.
  ZelTypeErrors GetCorrect() const override;
  // A copy made by the copy constructor, owned by the caller; the argument has no effect.
  CZelMySQLPHPIndexInfo* Clone(int only_selected) const override;
  // The framework comparison of the columns, and `other` a MySQL index with the same flags
  // and Packed (compared exactly).
  bool operator==(const CZelObjectInfo& other) const override;
  bool operator!=(const CZelObjectInfo& other) const override;
  int GetPrimaryKey() const override;
  int GetUnique() const override;
  void SetPrimaryKey(int primary_key) override;
  void SetUnique(int unique) override;

  int32_t GetFullText() const { return full_text_; }
  void SetFullText(int32_t full_text) { full_text_ = full_text; }
  // Carried, copied and compared; not written into any statement.
  ZelString GetPacked() const { return packed_; }
  void SetPacked(const ZelString& packed) { packed_ = packed; }

  // Whether the key clause moves the column of field `field_id` to the front. MySQL wants an
  // auto-increment column first in some index of its table. Such a column that this index
  // holds after its first column moves when this is the primary key; in another index only
  // when the primary key does not hold it, no index of the owning table begins with it, and
  // this is the first index of the table that holds it (in the table's list of selected
  // indexes; an index not in that list, one added to a table that exists, comes after all of
  // them). The primary key keeps it first even beside another index that begins with it, so
  // that dropping that index (a rename drops and adds) leaves a key that does. False for any
  // other column and without owning table.
  bool MovesToFront(const ZelString& field_id) const;
  // The columns in the order the key clause writes them: those that MovesToFront moves come
  // first, the last of them first, the others keep their order.
  std::vector<const CZelIndexFieldInfo*> ColumnsInKeyOrder() const;

  // The key clause, without terminator, names always in backquotes: "PRIMARY KEY (...)",
  // else "FULLTEXT KEY `name` (...)", "UNIQUE KEY `name` (...)" or "KEY `name` (...)", by
  // the first flag set in this order. Columns are "`field`" or "`field`(SubPart)" followed by
  // " ASC" or " DESC", joined by commas, in the order of ColumnsInKeyOrder. An index without
  // columns gives an empty pair of parentheses.
  // Throws CZelMySQLPHPException -3 when the index has columns but no owning table, or a
  // column's field is not in the owning table.
  ZelString BuildQuery() const;

 private:
  int32_t primary_key_ = 0;
  int32_t unique_ = 0;
  int32_t full_text_ = 0;
  ZelString packed_;
};
