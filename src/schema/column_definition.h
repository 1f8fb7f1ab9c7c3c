// The parts of a column definition that CREATE TABLE, ALTER TABLE ... ADD COLUMN and
// ALTER TABLE ... CHANGE COLUMN share: the null word, the default part, and the whole
// definition after the column's name.
#pragma once

#include "platform/text.h"

class CZelMySQLPHPFieldInfo;

namespace zel {

// "NULL" when the column accepts NULL, else "NOT NULL".
ZelString ColumnNullWord(const CZelMySQLPHPFieldInfo& field);

// Empty unless the column's type can have a default (HaveDefault). Then "DEFAULT " and the
// SQL literal of a default that is not NULL (the current time of a TIMESTAMP or DATETIME
// column bare: quoted, MySQL refuses it), "DEFAULT NULL" for a NULL default of a column that
// accepts NULL, and empty for a NULL default of a NOT NULL column.
ZelString ColumnDefaultPart(const CZelMySQLPHPFieldInfo& field);

// What follows the column's name: the type text (BuildTypeString), the null word, the default
// part and the extra attributes, one blank between each two; an empty part keeps its blanks.
ZelString ColumnDefinition(const CZelMySQLPHPFieldInfo& field);

}  // namespace zel
