/*
 * Maps the columns one by one in table order, then fits the row as a whole.
 */
#include "host/mapping/table_mapping.h"

#include "host/mapping/column_mapper.h"
#include "host/mapping/key_use.h"
#include "host/mapping/row_size.h"

std::vector<ZelMappedColumn> MapTable(const ZelSourceTable& table,
                                      const std::vector<ZelColumnScan>& scans,
                                      const ZelMappingOptions& options) {
  std::vector<ZelMappedColumn> columns;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    columns.push_back(MapColumn(table, i, scans[i], KeyUseOf(table, i), options));
  }
  // Has to wait for the last column: the sum covers the whole row, and `columns` must match
  // `table.columns` by index.
  FitRowSize(table, columns, options);
  return columns;
}
