// A MySQL column: type word, length, scale, modifiers, value list, extra attributes, NULL
// acceptance and default, read from and written back to a column type text, with the default
// turned into the form that MySQL accepts for the column's kind and a verdict on the column.
#pragma once

#include <cstdint>
#include <memory>

#include "data/variant.h"
#include "model/field_info.h"

class CZelMySQLPHPFieldInfo : public CZelFieldInfo {
 public:
  // Empty type, length and scale 0, NULL accepted, NULL default, no owner.
  CZelMySQLPHPFieldInfo();
  // Copies the object-info part (ID included), every column member and the default value;
  // the copy has no owner. The int is not used.
  CZelMySQLPHPFieldInfo(const CZelMySQLPHPFieldInfo& other, int only_selected = 0);
  // From the parts of a MySQL column description: SetName(name), SQLTypeExtra = `extra` in
  // upper case, NULLable = `nullable`, ParseTypeString(type_text), SetDefault(default_text);
  // then SrcName and SrcTypeString record the result (GetName, GetSQLTypeString).
  CZelMySQLPHPFieldInfo(const ZelString& name, const ZelString& type_text, const ZelString& extra,
                        const ZelString& default_text, int nullable);
  // Copies everything, the owning table included.
  CZelMySQLPHPFieldInfo& operator=(const CZelMySQLPHPFieldInfo& other);
  ~CZelMySQLPHPFieldInfo() override;

  // The object-info SetName (trimmed), then cut to its first 64 characters (never inside a
  // surrogate pair), blanks at the new end removed.
  void SetName(const ZelString& name) override;
  // 4.
  DBTypes GetDBType() const override;
  // In this order: a name longer than 64 characters gives teNameTooLong. With an owning
  // table: a name holding one of the database's GarbageSymbols gives teInvalidSymbols; an
  // auto-increment column of a table whose structure is copied that no selected index holds
  // (by the column's name) gives teAutoIncrementNotKey; a NOT NULL column without default
  // that is left out of a selected table that is not overwritten gives the warning
  // teNotNullWithoutDefault. Otherwise the stored Correct, a negative one read as 0.
  ZelTypeErrors GetCorrect() const override;
  // A copy made by the copy constructor, owned by the caller; the int is not used.
  CZelMySQLPHPFieldInfo* Clone(int only_selected) const override;
  // Equal when `other` is a MySQL field info (GetDBType 4) with the same name (letter case
  // counts), type word, NULLable, unsigned and auto-increment flags, modifiers (type word and
  // modifiers without regard to case), and, where the other's type takes them, the same
  // length, scale, default and value list (the list without regard to case).
  bool operator==(const CZelObjectInfo& other) const override;
  bool operator!=(const CZelObjectInfo& other) const override;

  // What the type word takes (see mysqltypes/mysql_type_text.h). HaveDefault is also 0 for
  // an auto-increment column.
  int HaveLength() const override;
  int NeedLength() const override;
  int HaveScale() const override;
  int HaveDefault() const override;
  // BuildTypeString, " AUTO_INCREMENT" for an auto-increment column, then ", NULL" or
  // ", NOT NULL": the descriptive type text, not a column definition.
  ZelString GetSQLTypeString() const override;
  ZelString GetSrcTypeString() const override;
  void SetSrcTypeString(const ZelString& type) override;
  // The kind of the type word (the static GetDataType).
  DataTypes GetDataType() const override;
  ZelString GetSQLType() const override;
  // SQLLength if the type takes a length, else 0.
  int32_t GetSQLLength() const override;
  // SQLScale if the type takes a scale, else 0.
  int32_t GetSQLScale() const override;
  // The stored default (never null), owned by this field info.
  CZelVariant* GetDefault() const override;
  int GetNULLable() const override;
  // The modifiers hold "UNSIGNED" (letter case counts).
  int GetUnsigned() const override;
  // The extra attributes hold "AUTO_INCREMENT" (letter case counts).
  int GetAutoIncrement() const override;
  // Stores CorrectSQLSynonymous of the word, case kept, untrimmed.
  void SetSQLType(const ZelString& type) override;
  void SetSQLLength(int32_t length) override;
  void SetSQLScale(int32_t scale) override;
  // The default in the form MySQL accepts for the column's kind (GetDataType):
  // - binary: NULL;
  // - number and boolean: on a boolean "true" and "false" (any case) give "1" and "0"; a text
  //   that does not read as a number other than 0 gives "0", an empty or blank one too (a NULL
  //   default is set with the variant form below); any other text is kept;
  // - date and time: an empty or blank text gives NULL; on TIMESTAMP and DATETIME the current time
  //   (CURRENT_TIMESTAMP, NOW() and their kin) gives "CURRENT_TIMESTAMP", and the zero dates
  //   "0000-00-00 00:00:00", "0001-01-01 00:00:00" and "00:00:00" give
  //   "0000-00-00 00:00:00"; on TIME the time as "hh:mm:ss"; any other text is read as a
  //   date and time literal and written "y-m-d h:m:s" (unpadded, zeros where unreadable);
  // - text and any other kind: the text unchanged.
  // The value is tagged with the column's kind. `extra` is not used.
  void SetDefault(const ZelString& value, const ZelString& extra) override;
  // A null pointer or a NULL value gives a NULL default; otherwise the value's text goes
  // through the text form above. `value` stays the caller's.
  void SetDefault(const CZelVariant* value, const ZelString& extra) override;
  void SetNULLable(int nullable) override;
  // Setting adds "UNSIGNED" to the modifiers unless they hold it; clearing removes every
  // "UNSIGNED " (then " UNSIGNED", then "UNSIGNED").
  void SetUnsigned(int is_unsigned) override;
  // The same with "AUTO_INCREMENT" on the extra attributes.
  void SetAutoIncrement(int auto_increment) override;

  // The words after the type, for example "UNSIGNED ZEROFILL"; stored unchanged.
  ZelString GetSQLTypeModifiers() const;
  void SetSQLTypeModifiers(const ZelString& modifiers);
  // The value list of ENUM and SET without its parentheses (empty for other types); stored
  // unchanged.
  ZelString GetSQLTypeValues() const;
  void SetSQLTypeValues(const ZelString& values);
  // Extra attributes such as "AUTO_INCREMENT"; stored in upper case.
  ZelString GetSQLTypeExtra() const;
  void SetSQLTypeExtra(const ZelString& extra);
  // The type takes a value list (ENUM, SET).
  int HaveValue() const;
  // True for a TIMESTAMP or DATETIME column whose default is the current time
  // (zel::HasCurrentTimeDefault): the writers put such a default into a column definition
  // bare, without quotes.
  bool IsCurrentTimestampDefault() const;
  // Reads a column type text such as "int(11) unsigned zerofill", "decimal(10, 2)" or
  // "enum('a','b') NOT NULL" into type word, length, scale, value list and modifiers (see
  // zel::ParseTypeText); SQLTypeExtra is kept. Unless the text is empty, SrcName and
  // SrcTypeString then record the result (GetName, GetSQLTypeString).
  void ParseTypeString(const ZelString& text);
  // The type text of a column definition, for example "DECIMAL(10,2) UNSIGNED" (see
  // zel::BuildTypeText).
  ZelString BuildTypeString() const;
  // "NUMERIC" and "FIXED" give "DECIMAL", "INTEGER" gives "INT", "REAL" gives "DOUBLE"
  // (without regard to case); any other word is returned unchanged.
  static ZelString CorrectSQLSynonymous(const ZelString& type);
  // The abstract kind of a type word (without regard to case); an unknown word is a text.
  static DataTypes GetDataType(const ZelString& type);

 private:
  // The default becomes NULL, or the text, tagged with the column's kind.
  void SetNullDefault();
  void SetTextDefault(const ZelString& text);

  ZelString sql_type_;
  ZelString sql_type_modifiers_;
  ZelString sql_type_values_;
  ZelString sql_type_extra_;
  ZelString src_type_string_;
  int32_t sql_length_ = 0;
  int32_t sql_scale_ = 0;
  int32_t nullable_ = 1;
  std::unique_ptr<CZelVariant> default_;
};
