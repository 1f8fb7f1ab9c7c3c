// A MySQL table: the table info with the two MySQL table options that CREATE TABLE uses, the
// storage engine (TableType) and the character set (CharSet). Copying data and creating the
// structure go together on this target, and the options are saved in a section of their own.
#pragma once

#include "model/table_info.h"

class CZelMySQLPHPTableInfo : public CZelTableInfo {
 public:
  // TableType "MyISAM", CharSet "latin1", and the table info's defaults.
  CZelMySQLPHPTableInfo();
  // The table info's copy (with nonzero `only_selected` only the selected children), then
  // TableType and CharSet.
  CZelMySQLPHPTableInfo(const CZelMySQLPHPTableInfo& other, int only_selected = 0);

  // 4.
  DBTypes GetDBType() const override;
  // teInvalidSymbols when the table has a database info and the name holds one of its
  // GarbageSymbols; otherwise teCorrect. The name's length is not judged.
  ZelTypeErrors GetCorrect() const override;
  // The table info's SetCopyStructure; clearing it also clears CopyData, so a table that is
  // not created gets no rows.
  void SetCopyStructure(int copy) override;
  // The table info's SetCopyData; setting it also sets CopyStructure, so a table whose rows
  // are copied is always created.
  void SetCopyData(int copy) override;
  // The table info's saving, then "TableType" and "CharSet" in the section "MySQLPHP".
  void Serialize(CZelSerializer& serializer) const override;
  // The table info's loading, then "TableType" and "CharSet" from the section "MySQL" (the
  // name of older saves) if the store has it, else from "MySQLPHP". Missing keys load as
  // empty texts, not as the constructor's values.
  void UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) override;
  // The table info's take-over, then TableType and CharSet of `source` when it is a MySQL
  // table info; a source of another class leaves them as they are.
  void Configure(const CZelTableInfo& source, DBTypes kind) override;
  // A new MySQL table info made by the copy constructor; the caller owns it.
  CZelMySQLPHPTableInfo* Clone(int only_selected) const override;
  // Two table infos never compare equal: operator== is always false, operator!= always true.
  bool operator==(const CZelObjectInfo& other) const override;
  bool operator!=(const CZelObjectInfo& other) const override;

  // The storage engine, for example "InnoDB"; stored unchanged.
  ZelString GetTableType() const;
  void SetTableType(const ZelString& table_type);
  // The character set, for example "utf8"; stored unchanged.
  ZelString GetCharSet() const;
  void SetCharSet(const ZelString& char_set);

 private:
  ZelString table_type_ = u"MyISAM";
  ZelString char_set_ = u"latin1";
};
