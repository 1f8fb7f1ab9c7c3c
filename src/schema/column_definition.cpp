/*
 * Builds column definition text from a field info, with ColumnDefinition joining the results of
 * the other two functions to the type and extra attributes.
 */
#include "schema/column_definition.h"

#include "data/sql_literal.h"
#include "data/variant.h"
#include "mysqltypes/mysql_field_info.h"

namespace zel {

ZelString ColumnNullWord(const CZelMySQLPHPFieldInfo& field) {
  return field.GetNULLable() != 0 ? u"NULL" : u"NOT NULL";
}

ZelString ColumnDefaultPart(const CZelMySQLPHPFieldInfo& field) {
  if (field.HaveDefault() == 0) return ZelString();
  const CZelVariant* value = field.GetDefault();
  // A missing value counts as a NULL default and falls through to the last return.
  if (value != nullptr && value->IsNull() == 0) {
    if (field.IsCurrentTimestampDefault()) return u"DEFAULT " + value->GetWString();
    return u"DEFAULT " + SqlLiteral(*value);
  }
  return field.GetNULLable() != 0 ? u"DEFAULT NULL" : ZelString();
}

ZelString ColumnDefinition(const CZelMySQLPHPFieldInfo& field) {
  // Type "int", NOT NULL, no default and no extra gives "int NOT NULL" plus two trailing blanks.
  return field.BuildTypeString() + u" " + ColumnNullWord(field) + u" " + ColumnDefaultPart(field) +
         u" " + field.GetSQLTypeExtra();
}

}  // namespace zel
