#include "schema/mysql_field.h"

#include "frame/exception.h"
#include "model/table_info.h"
#include "mysqltypes/mysql_field_info.h"
#include "schema/column_definition.h"
#include "schema/driver_info_cast.h"

// Table, connection and position are stored even when no column is found.
void CZelMySQLPHPField::Create(CZelMySQLPHPTable* table, int position) {
  table_ = table;
  connection_ = table != nullptr ? table->GetDatabaseConnection() : nullptr;
  position_ = position;
  const CZelTableInfo* info = table != nullptr ? table->GetTableInfo() : nullptr;
  // The sign is tested before the cast, because a negative int would turn into a huge size_t. With
  // three columns, position 2 attaches, while 3 and -1 do not.
  if (info != nullptr && position >= 0 && static_cast<size_t>(position) < info->Fields.size()) {
    field_info_ = info->Fields[static_cast<size_t>(position)].get();
  }
}

void CZelMySQLPHPField::Create(CZelMySQLPHPTable* table, const ZelString& name) {
  table_ = table;
  connection_ = table != nullptr ? table->GetDatabaseConnection() : nullptr;
  const CZelTableInfo* info = table != nullptr ? table->GetTableInfo() : nullptr;
  if (info == nullptr) return;
  // The loop runs on after a match, so a later column of the same name replaces an earlier one:
  // for id, name, id a search for id ends at position 2.
  for (size_t i = 0; i < info->Fields.size(); ++i) {
    if (info->Fields[i] != nullptr && info->Fields[i]->GetName() == name) {
      field_info_ = info->Fields[i].get();
      position_ = static_cast<int32_t>(i);
    }
  }
}

CZelMySQLPHPFieldInfo& CZelMySQLPHPField::Info() const {
  if (field_info_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  auto* field = dynamic_cast<CZelMySQLPHPFieldInfo*>(field_info_);
  if (field == nullptr) throw CZelMySQLPHPException(kErrWrongDatabaseType);
  return *field;
}

// The table is tested as well as the connection because Apply dereferences both after this call.
CZelMySQLPHPDatabaseConnection& CZelMySQLPHPField::Connection() const {
  if (connection_ == nullptr || table_ == nullptr) throw CZelMySQLPHPException(kErrMemory);
  return *connection_;
}

ZelString CZelMySQLPHPField::GetFieldName() const { return Info().GetName(); }
ZelString CZelMySQLPHPField::GetSQLType() const { return Info().GetSQLType(); }
int32_t CZelMySQLPHPField::GetSQLLength() const { return Info().GetSQLLength(); }
int32_t CZelMySQLPHPField::GetSQLScale() const { return Info().GetSQLScale(); }
CZelVariant* CZelMySQLPHPField::GetDefault() const { return Info().GetDefault(); }
int CZelMySQLPHPField::GetNullable() const { return Info().GetNULLable(); }
int CZelMySQLPHPField::GetAutoIncrement() const { return Info().GetAutoIncrement(); }
int CZelMySQLPHPField::GetUnsigned() const { return Info().GetUnsigned(); }
// Returns the raw pointer without going through Info, so a detached object gives null here where
// the value getters throw.
CZelFieldInfo* CZelMySQLPHPField::GetFieldInfo() const { return field_info_; }
ZelString CZelMySQLPHPField::GetSQLTypeString() const { return Info().BuildTypeString(); }
ZelString CZelMySQLPHPField::GetSQLTypeModifiers() const { return Info().GetSQLTypeModifiers(); }
ZelString CZelMySQLPHPField::GetSQLTypeValues() const { return Info().GetSQLTypeValues(); }
ZelString CZelMySQLPHPField::GetExtra() const { return Info().GetSQLTypeExtra(); }

ZelString CZelMySQLPHPField::MakeChangeFieldQuery(const CZelMySQLPHPTable& table,
                                                  const CZelMySQLPHPField& field,
                                                  const Change& change) {
  // A change without a new name still has to state the name twice, as in CHANGE COLUMN a a, since
  // the statement takes the old and the new one.
  const ZelString old_name = field.GetFieldName();
  const ZelString new_name = change.name.value_or(old_name);

  CZelMySQLPHPFieldInfo copy(field.Info());
  if (change.sql_type) copy.SetSQLType(*change.sql_type);
  if (change.modifiers) copy.SetSQLTypeModifiers(*change.modifiers);
  if (change.values) copy.SetSQLTypeValues(*change.values);
  // Any word other than NOT NULL makes the column nullable.
  if (change.null_word) copy.SetNULLable(zel::EqualsNoCase(*change.null_word, u"NOT NULL") ? 0 : 1);
  if (change.extra) copy.SetSQLTypeExtra(*change.extra);
  if (change.length) copy.SetSQLLength(*change.length);
  if (change.scale) copy.SetSQLScale(*change.scale);
  // This tests whether a default was given at all, not whether the pointer is null: an absent
  // value keeps the column's default, while a present null pointer sets it to NULL.
  if (change.default_value) copy.SetDefault(*change.default_value, ZelString());

  const int backquotes = field.Connection().IsVer_3_23_6();
  return u"ALTER TABLE " + zel::QuoteIdentifier(table.GetTableName(), backquotes) +
         u" CHANGE COLUMN " + zel::QuoteIdentifier(old_name, backquotes) + u" " +
         zel::QuoteIdentifier(new_name, backquotes) + u" " + zel::ColumnDefinition(copy) + u";";
}

template <typename Update>
int CZelMySQLPHPField::Apply(const Change& change, Update update, int reload) {
  // Info and Connection run first so that a detached object or a wrong kind throws before anything
  // is written.
  CZelMySQLPHPFieldInfo& info = Info();
  CZelMySQLPHPDatabaseConnection& connection = Connection();
  // The statement is built before the update because it needs the column's old name from the
  // description. If the write throws, the update is skipped and the description keeps its former
  // state.
  connection.WriteQuery(MakeChangeFieldQuery(*table_, *this, change), u"", 0);
  update(info);
  // Attaching by position works after a rename too, as a setter leaves the column at its place in
  // the list.
  if (reload != 0) Create(table_, position_);
  return 1;
}

int CZelMySQLPHPField::SetFieldName(const ZelString& name, int reload) {
  Change change;
  change.name = name;
  return Apply(
      change, [&](CZelMySQLPHPFieldInfo& info) { info.SetName(name); }, reload);
}

int CZelMySQLPHPField::SetDefault(const CZelVariant* value, int reload) {
  Change change;
  change.default_value = value;
  return Apply(
      change, [&](CZelMySQLPHPFieldInfo& info) { info.SetDefault(value, ZelString()); }, reload);
}

// Type, length and scale go out in one statement; modifiers, values and the other parts are
// restated from the description.
int CZelMySQLPHPField::SetSQLType(const ZelString& type, int32_t length, int32_t scale,
                                  int reload) {
  Change change;
  change.sql_type = type;
  change.length = length;
  change.scale = scale;
  return Apply(
      change,
      [&](CZelMySQLPHPFieldInfo& info) {
        info.SetSQLType(type);
        info.SetSQLLength(length);
        info.SetSQLScale(scale);
      },
      reload);
}

int CZelMySQLPHPField::SetSQLLength(int32_t length, int32_t scale, int reload) {
  Change change;
  change.length = length;
  change.scale = scale;
  return Apply(
      change,
      [&](CZelMySQLPHPFieldInfo& info) {
        info.SetSQLLength(length);
        info.SetSQLScale(scale);
      },
      reload);
}

int CZelMySQLPHPField::SetNullable(int nullable, int reload) {
  Change change;
  // The flag becomes a word for the statement and 0 or 1 for the description: 5 gives NULL and is
  // stored as 1.
  change.null_word = nullable != 0 ? u"NULL" : u"NOT NULL";
  return Apply(
      change, [&](CZelMySQLPHPFieldInfo& info) { info.SetNULLable(nullable != 0 ? 1 : 0); },
      reload);
}

int CZelMySQLPHPField::SetFieldInfo(const CZelFieldInfo* field_info, int reload) {
  // The source may be this column's own description: its values are read before it changes.
  const CZelMySQLPHPFieldInfo taken(zel::AsDriverInfo<CZelMySQLPHPFieldInfo>(field_info));
  Change change;
  change.name = taken.GetName();
  change.sql_type = taken.GetSQLType();
  change.modifiers = taken.GetSQLTypeModifiers();
  change.values = taken.GetSQLTypeValues();
  change.null_word = taken.GetNULLable() != 0 ? u"NULL" : u"NOT NULL";
  change.extra = taken.GetSQLTypeExtra();
  change.length = taken.GetSQLLength();
  change.scale = taken.GetSQLScale();
  // This pointer is obtained from the local copy, and the lambda below reads that copy by
  // reference, so it must live until Apply returns.
  change.default_value = taken.GetDefault();
  return Apply(
      change,
      [&](CZelMySQLPHPFieldInfo& info) {
        // ID and owner are saved before the assignment of the whole object and put back after it:
        // a column with ID 7 that takes over an info with ID 12 still has ID 7.
        const ZelString id = info.GetID();
        CZelTableInfo* owner = info.GetTableInfo();
        info = taken;
        info.SetID(id);
        info.SetTableInfo(owner);
      },
      reload);
}

CZelMySQLPHPDatabaseConnection* CZelMySQLPHPField::GetDatabaseConnection() const {
  return connection_;
}

CZelMySQLPHPTableSet* CZelMySQLPHPField::GetTableSet() const {
  return table_ != nullptr ? table_->GetTableSet() : nullptr;
}

CZelMySQLPHPTable* CZelMySQLPHPField::GetTable() const { return table_; }
