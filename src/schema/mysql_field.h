// This driver's field object: reads one column of a table the script has created and changes
// it with ALTER TABLE ... CHANGE COLUMN, which restates the whole column definition with the
// change applied, then updates the column's description.
#pragma once

#include <cstdint>
#include <optional>

#include "schema/field.h"
#include "schema/mysql_table.h"

class CZelMySQLPHPFieldInfo;

// Getters and setters need the object attached to a column (Create found one) and throw
// CZelMySQLPHPException -3 otherwise, 2 when the column's description is not of this
// driver's kind. Setters also throw the connection's file errors; failures are thrown before
// anything is written.
class CZelMySQLPHPField : public CZelField {
 public:
  // Not attached; position -1.
  CZelMySQLPHPField() = default;
  // Copies share the table, connection and column.
  CZelMySQLPHPField(const CZelMySQLPHPField& other) = default;
  CZelMySQLPHPField& operator=(const CZelMySQLPHPField& other) = default;
  ~CZelMySQLPHPField() override = default;

  // Attaches the object to the column at a 0-based position of `table`'s description (not
  // owned; it must outlive the object). Without such a column the description stays as it
  // was; the position is stored either way.
  void Create(CZelMySQLPHPTable* table, int position);
  // Attaches the object to the last column named exactly `name` (letter case counts);
  // without one, description and position stay as they were.
  void Create(CZelMySQLPHPTable* table, const ZelString& name);

  ZelString GetFieldName() const override;
  ZelString GetSQLType() const override;
  int32_t GetSQLLength() const override;
  int32_t GetSQLScale() const override;
  CZelVariant* GetDefault() const override;
  int GetNullable() const override;
  int GetAutoIncrement() const override;
  int GetUnsigned() const override;
  // The description, or null when not attached.
  CZelFieldInfo* GetFieldInfo() const override;
  // Each setter writes "ALTER TABLE `t` CHANGE COLUMN `old` `new` type null-word default
  // extra;" with the change applied (blanks left by empty parts stay), then updates the
  // description; nonzero `reload` attaches the object again to the column at its position.
  // Each returns 1.
  int SetFieldName(const ZelString& name, int reload) override;
  // A null pointer or a NULL value makes the default NULL; otherwise the value's text is
  // taken over as the column's default. `value` stays the caller's.
  int SetDefault(const CZelVariant* value, int reload) override;
  int SetSQLType(const ZelString& type, int32_t length, int32_t scale, int reload) override;
  int SetSQLLength(int32_t length, int32_t scale, int reload) override;
  // Nonzero: NULL; zero: NOT NULL.
  int SetNullable(int nullable, int reload) override;
  // Restates the column as `field_info` describes it, then the description takes over its
  // content but keeps its own ID and owning table, so that indexes and foreign keys naming
  // the column by its ID stay linked. Throws -3 for a null info, 2 for one of another kind.
  int SetFieldInfo(const CZelFieldInfo* field_info, int reload) override;
  CZelMySQLPHPDatabaseConnection* GetDatabaseConnection() const override;
  CZelMySQLPHPTableSet* GetTableSet() const override;
  CZelMySQLPHPTable* GetTable() const override;

  // The column's type text of a column definition, for example "DECIMAL(10,2) UNSIGNED".
  ZelString GetSQLTypeString() const;
  ZelString GetSQLTypeModifiers() const;
  ZelString GetSQLTypeValues() const;
  ZelString GetExtra() const;

 protected:
  // The values a change gives; each absent value keeps the column's own.
  struct Change {
    std::optional<ZelString> name;
    std::optional<ZelString> sql_type;
    std::optional<ZelString> modifiers;
    std::optional<ZelString> values;
    // "NULL" or "NOT NULL" (the latter without regard to letter case).
    std::optional<ZelString> null_word;
    std::optional<ZelString> extra;
    std::optional<int32_t> length;
    std::optional<int32_t> scale;
    // A null pointer is a NULL default.
    std::optional<const CZelVariant*> default_value;
  };

  // The CHANGE COLUMN statement of `field`'s column of `table` with `change` applied to a
  // copy of the column's description (the description itself is not touched).
  static ZelString MakeChangeFieldQuery(const CZelMySQLPHPTable& table,
                                        const CZelMySQLPHPField& field, const Change& change);

 private:
  // The description of this driver's kind; throws -3 when not attached, 2 for another kind.
  CZelMySQLPHPFieldInfo& Info() const;
  CZelMySQLPHPDatabaseConnection& Connection() const;
  // Writes the statement of `change`, applies `update` to the description, then reloads.
  template <typename Update>
  int Apply(const Change& change, Update update, int reload);

  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
  CZelMySQLPHPTable* table_ = nullptr;
  CZelFieldInfo* field_info_ = nullptr;
  int32_t position_ = -1;
};
