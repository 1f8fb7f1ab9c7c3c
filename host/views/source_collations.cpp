/*
 * Copies each column's collation into the lookup, keyed by table and column name.
 */
#include "host/views/source_collations.h"

void AddSourceCollations(const ZelSourceTable& table, CZelSourceCollations& collations) {
  for (const ZelSourceColumn& column : table.columns) {
    collations.Set(table.name, column.name, column.collation);
  }
}
