/*
 * Turns a finished conversion plan into the object model of the MySQL database to be written. A
 * first pass makes each table with its fields and then its indexes, since an index takes the IDs
 * and names of its columns from the fields. A second pass adds the foreign keys, and the views
 * come last. The passes are tied together by position: a table has the same place in the plan as
 * in the target's list, and a field the same place as its source column. The database owns the
 * tables and queries, while the target's lists only point at them.
 */
#include "host/plan/target_database.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "host/base/sentence_text.h"
#include "host/mapping/identifier_folding.h"
#include "mysqltypes/mysql_field_info.h"
#include "schema/mysql_class_factory.h"
#include "schema/mysql_foreign_key_field_info.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index_field_info.h"
#include "schema/mysql_index_info.h"
#include "script/mysql_database_connection.h"

namespace {

// MySQL's limit on the length of an identifier, which the names of constraints fall under too.
constexpr size_t kMaxNameLength = 64;

// Joins the two sides of a column: its name and declared type come from SQLite, while the type,
// length, default and nullability come from the mapping.
std::unique_ptr<CZelMySQLPHPFieldInfo> MakeField(CZelClassFactory& factory,
                                                 const ZelSourceColumn& column,
                                                 const ZelMappedColumn& mapped) {
  // The cast is unchecked, so it relies on the factory making a MySQL field for this database
  // type.
  std::unique_ptr<CZelMySQLPHPFieldInfo> field(
      static_cast<CZelMySQLPHPFieldInfo*>(factory.CreateFieldInfo(kDBTypeMySQLPHP)));
  const ZelString name = zel::FromUtf8(column.name);
  field->SetName(name);
  field->SetSrcName(name);
  field->SetType(zel::FromUtf8(column.declared_type));
  field->SetSrcTypeString(zel::FromUtf8(column.declared_type));
  field->SetSQLType(zel::FromUtf8(mapped.type_word));
  field->SetSQLLength(mapped.length);
  field->SetSQLScale(mapped.scale);
  field->SetSQLTypeModifiers(zel::FromUtf8(mapped.modifiers));
  field->SetSQLTypeExtra(mapped.auto_increment ? u"AUTO_INCREMENT" : u"");
  field->SetNULLable(mapped.nullable ? 1 : 0);
  // A column without a default and one with an explicit NULL are treated alike, as MySQL itself
  // gives a nullable column without a default the default NULL.
  switch (mapped.default_value.kind) {
    case ZelMappedDefault::Kind::kNone:
    case ZelMappedDefault::Kind::kNull:
      // The cast picks the overload that takes a variant pointer rather than the one that takes
      // text.
      field->SetDefault(static_cast<const CZelVariant*>(nullptr), u"");
      break;
    case ZelMappedDefault::Kind::kNumber:
    case ZelMappedDefault::Kind::kText:
      // A number is passed on as its text too, so its digits stay as the mapping wrote them.
      field->SetDefault(zel::FromUtf8(mapped.default_value.text), u"");
      break;
    case ZelMappedDefault::Kind::kCurrentTimestamp:
      field->SetDefault(ZelString(u"CURRENT_TIMESTAMP"), u"");
      break;
  }
  // The descriptive members, which the project file keeps.
  // The length in characters (bytes for binary types), 0 for types without one: the check of
  // a foreign key compares it with the prefix of an index on the referenced column.
  field->SetLength(mapped.length);
  field->SetTypeMapped(zel::FromUtf8(mapped.type_word));
  field->SetLengthMapped(mapped.length);
  field->SetScaleMapped(mapped.scale);
  // Read back from the field itself, as the unsigned flag is below, so both stay after the setters
  // of the SQL type and its modifiers.
  field->SetDataType(field->GetDataType());
  field->SetAutoIncrMapped(mapped.auto_increment ? 1 : 0);
  field->SetUnsignedMapped(field->GetUnsigned());
  field->UpdateTypeMappedString();
  return field;
}

// An index info over `columns` (indexes into the table's columns) of `table`, covering
// `prefixes` of them (one per column, 0 for all; the columns' own where not given).
std::unique_ptr<CZelMySQLPHPIndexInfo> MakeIndex(const CZelTableInfo& table,
                                                 const ZelTablePlan& plan, const ZelString& name,
                                                 bool primary, bool unique,
                                                 const std::vector<int>& columns,
                                                 const std::vector<bool>& descending,
                                                 const std::vector<int>& prefixes) {
  // The caller must have filled the table's fields and must pass no negative position: the loop
  // casts each one to an unsigned index without a check.
  auto index =
      std::make_unique<CZelMySQLPHPIndexInfo>(name, primary ? 1 : 0, unique ? 1 : 0, 0, u"");
  index->SetSrcName(name);
  for (size_t i = 0; i < columns.size(); ++i) {
    const size_t c = static_cast<size_t>(columns[i]);
    const ZelMappedColumn& mapped = plan.columns[c];
    // A list shorter than the columns means ascending for the rest, so the primary key can pass an
    // empty one. The field info takes the opposite flag, 1 for ascending.
    bool desc = i < descending.size() && descending[i];
    // A given 0 counts as given and means the whole column; it does not fall back to the column's
    // own prefix. With prefixes 0 and 20, the first column is covered whole and the second by its
    // first 20 characters.
    const int prefix = i < prefixes.size() ? prefixes[i] : mapped.index_prefix;
    auto column = std::make_unique<CZelMySQLPHPIndexFieldInfo>(
        table.Fields[c]->GetID(), desc ? 0 : 1, mapped.nullable ? 1 : 0, prefix);
    column->SetFieldName(table.Fields[c]->GetName());
    index->Columns.push_back(std::move(column));
  }
  return index;
}

// "<table>_ibfk_<n>", the table's name cut so that the whole fits 64 characters, and the
// first n from `number` on that no other key of the database has (letter case folded as the
// server folds names).
ZelString ForeignKeyName(const ZelString& table, int number, std::set<ZelString>& taken) {
  // The insertion both tests and reserves the name: when the folded name is already in the set,
  // the next number is tried.
  for (int n = number;; ++n) {
    ZelString suffix = u"_ibfk_" + zel::FromUtf8(std::to_string(n));
    // Cut anew for each number, because the suffix grows. For a table name of 64 characters,
    // "_ibfk_1" leaves 57 of them and "_ibfk_10" leaves 56; a short name is kept whole.
    ZelString base = table.substr(0, kMaxNameLength - suffix.size());
    ZelString name = base + suffix;
    if (taken.insert(FoldIdentifier(ZelStringView(name))).second) return name;
  }
}

}  // namespace

// Expects a plan whose indexes are already fitted: prefixes and uniqueness are taken over as they
// stand, with no check against InnoDB's limits here.
ZelTargetDatabase BuildTargetDatabase(const ZelConversionPlan& plan,
                                      const ZelTargetOptions& options) {
  CZelMySQLPHPClassFactory factory;
  ZelTargetDatabase target;
  target.database = std::make_unique<CZelMySQLPHPDatabaseInfo>();
  CZelMySQLPHPDatabaseInfo& database = *target.database;
  database.SetName(zel::FromUtf8(options.database));
  database.SetSrcName(zel::FromUtf8(options.database));
  database.SetGarbageSymbols(CZelMySQLPHPDatabaseConnection().GetSpecialSymbols());
  database.SetGarbageReplace(u"_");
  database.SetAutoStructureUpdate(1);

  for (const ZelTablePlan& plan_table : plan.tables) {
    std::unique_ptr<CZelMySQLPHPTableInfo> table(
        static_cast<CZelMySQLPHPTableInfo*>(factory.CreateTableInfo(kDBTypeMySQLPHP)));
    const ZelString name = zel::FromUtf8(plan_table.source.name);
    table->SetName(name);
    table->SetSrcName(name);
    table->SetTableType(zel::FromUtf8(options.engine));
    table->SetCharSet(zel::FromUtf8(options.charset));
    for (size_t c = 0; c < plan_table.source.columns.size(); ++c) {
      auto field = MakeField(factory, plan_table.source.columns[c], plan_table.columns[c]);
      // The table lives on the heap, so this pointer stays good when its owner is moved into the
      // database below.
      field->SetTableInfo(table.get());
      table->Fields.push_back(std::move(field));
    }
    // A primary key that FitIndexes had to give up has this flag cleared and stands among the
    // plain indexes instead, so it is written by the loop below.
    if (plan_table.primary_key) {
      std::vector<int> key = PrimaryKeyColumns(plan_table.source);
      // PRIMARY is the name that MySQL itself gives to every primary key.
      auto index = MakeIndex(*table, plan_table, u"PRIMARY", true, true, key, {},
                             plan_table.primary_key_prefixes);
      index->SetTableInfo(table.get());
      table->Indexes.push_back(std::move(index));
    }
    for (const ZelIndexPlan& plan_index : plan_table.indexes) {
      std::vector<int> columns;
      for (const auto& column : plan_index.columns) {
        columns.push_back(SourceColumnIndex(plan_table.source, column));
      }
      // One unknown column drops the whole index, as in FitIndexes: without that column a unique
      // index would judge uniqueness on fewer columns, and its prefixes would no longer line up.
      if (std::find(columns.begin(), columns.end(), -1) != columns.end()) continue;
      auto index =
          MakeIndex(*table, plan_table, zel::FromUtf8(plan_index.name), false, plan_index.unique,
                    columns, plan_index.descending, plan_index.prefixes);
      index->SetTableInfo(table.get());
      table->Indexes.push_back(std::move(index));
    }
    table->SetDatabaseInfo(&database);
    // Taken before the move on the next line, which leaves the local pointer empty.
    target.tables.push_back(table.get());
    database.Tables.push_back(std::move(table));
  }

  // Foreign keys, once every table info exists (a key may refer to a later table).
  std::set<ZelString> taken_key_names;
  for (size_t t = 0; t < plan.tables.size(); ++t) {
    const ZelTablePlan& plan_table = plan.tables[t];
    CZelMySQLPHPTableInfo& table = *target.tables[t];
    for (const ZelForeignKeyPlan& plan_key : plan_table.foreign_keys) {
      const ZelSourceForeignKey& source_key = plan_table.source.foreign_keys[plan_key.source_index];
      const ZelTablePlan& parent_plan = plan.tables[plan_key.referenced_table];
      CZelMySQLPHPTableInfo& parent = *target.tables[plan_key.referenced_table];
      auto key = std::make_unique<CZelMySQLPHPForeignKeyInfo>();
      // Numbered by the key's place in the source, so a key left out of the plan leaves a gap: the
      // second key of "orders" starts at "orders_ibfk_2" even if the first is not planned.
      ZelString name = ForeignKeyName(table.GetName(), static_cast<int>(plan_key.source_index) + 1,
                                      taken_key_names);
      key->SetName(name);
      key->SetSrcName(name);
      key->SetRefTableName(parent.GetName());
      key->SetRefTableID(parent.GetID());
      key->SetActionUpdate(plan_key.on_update);
      key->SetActionDelete(plan_key.on_delete);
      for (size_t i = 0; i < source_key.columns.size(); ++i) {
        int c = SourceColumnIndex(plan_table.source, source_key.columns[i]);
        // A list of referenced columns shorter than the key's own gives -1 here, so the pair is
        // skipped instead of reading past the end.
        int p = i < source_key.referenced_columns.size()
                    ? SourceColumnIndex(parent_plan.source, source_key.referenced_columns[i])
                    : -1;
        if (c < 0 || p < 0) continue;  // the plan keeps only keys whose columns exist
        const CZelFieldInfo& field = *table.Fields[static_cast<size_t>(c)];
        const CZelFieldInfo& referenced = *parent.Fields[static_cast<size_t>(p)];
        auto pair =
            std::make_unique<CZelMySQLPHPForeignKeyFieldInfo>(field.GetID(), referenced.GetID());
        pair->SetFieldName(field.GetName());
        pair->SetRefFieldName(referenced.GetName());
        key->Columns.push_back(std::move(pair));
      }
      key->SetTableInfo(&table);
      // Deferral is recorded beside the model, by the key's ID, which must be read before the key
      // is moved into the table.
      if (plan_key.deferred) target.deferred_keys.insert(key->GetID());
      table.ForeignKeys.push_back(std::move(key));
    }
  }

  CZelMySQLPHPClassFactory query_factory;
  for (const ZelSourceView& view : plan.views) {
    std::unique_ptr<CZelMySQLPHPQueryInfo> query(
        static_cast<CZelMySQLPHPQueryInfo*>(query_factory.CreateQueryInfo(kDBTypeMySQLPHP)));
    const ZelString name = zel::FromUtf8(view.name);
    query->SetName(name);
    query->SetSrcName(name);
    // The view's text goes in as the plan holds it; nothing here translates it.
    query->SetSQL(zel::FromUtf8(view.sql));
    query->SetDatabaseInfo(&database);
    target.views.push_back(query.get());
    database.Queries.push_back(std::move(query));
  }
  // Moving the result out does not move the tables and queries themselves, so the target's
  // pointers to them hold for as long as its database does.
  return target;
}
