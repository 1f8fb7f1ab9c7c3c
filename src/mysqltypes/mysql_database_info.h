// A MySQL database: the database info with the storage engines and character sets a user may
// choose from for its tables, and the verdict on the database name.
#pragma once

#include <vector>

#include "model/database_info.h"

class CZelMySQLPHPDatabaseInfo : public CZelDatabaseInfo {
 public:
  // The database info's defaults; both lists empty.
  CZelMySQLPHPDatabaseInfo();
  // The database info's copy (with nonzero `only_selected` only the selected tables and
  // queries), then the character sets in order; the table types start empty.
  CZelMySQLPHPDatabaseInfo(const CZelMySQLPHPDatabaseInfo& other, int only_selected = 0);

  // 4.
  DBTypes GetDBType() const override;
  // teInvalidSymbols when the name holds one of the database's own GarbageSymbols;
  // otherwise teCorrect.
  ZelTypeErrors GetCorrect() const override;
  // A new MySQL database info made by the copy constructor; the caller owns it.
  CZelMySQLPHPDatabaseInfo* Clone(int only_selected) const override;
  // Database infos always compare equal: operator== is always true, operator!= always false.
  bool operator==(const CZelObjectInfo& other) const override;
  bool operator!=(const CZelObjectInfo& other) const override;

  // The storage engines, made anew on each call: "InnoDB", "MyISAM", "HEAP", "BDB", "ISAM".
  // The list is owned by the database info and valid until the next call or its end.
  const std::vector<ZelString>& GetSupportedTableTypes();
  // The character sets in their current state, owned by the database info; the script
  // connection fills them when it hands the database info out. Not saved.
  std::vector<ZelString>& GetSupportedCharSets();
  const std::vector<ZelString>& GetSupportedCharSets() const;

 private:
  std::vector<ZelString> table_types_;
  std::vector<ZelString> char_sets_;
};
