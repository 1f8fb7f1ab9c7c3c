#include "host/mapping/table_mapping.h"

#include <algorithm>
#include <string>

#include "host/base/sentence_text.h"
#include "host/mapping/character_set.h"
#include "host/mapping/column_mapper.h"
#include "host/mapping/key_use.h"
#include "host/mapping/mysql_type_words.h"
#include "host/mapping/row_size.h"
#include "platform/text.h"

namespace {

// Gives each column that is to be as wide as the row allows (ZelMappedColumn::widest_in_row)
// its share of what the other columns leave of MySQL's row, at least as many characters as its
// longest value and its default, with a warning that names the width.
void ShareTheRow(const ZelSourceTable& table, std::vector<ZelMappedColumn>& columns,
                 const ZelMappingOptions& options) {
  const int bytes_per_char = BytesPerCharacter(options.charset);
  std::vector<size_t> wide;
  for (size_t i = 0; i < columns.size(); ++i) {
    ZelMappedColumn& c = columns[i];
    if (!c.widest_in_row) continue;
    wide.push_back(i);
    // At first as long as its values and default need, so that the others fit around it.
    c.length = static_cast<int>(
        std::max<size_t>({c.value_chars, zel::FromUtf8(c.default_value.text).size(), size_t{1}}));
  }
  if (wide.empty()) return;
  FitRowSize(table, columns, options);
  size_t used = (columns.size() + 7) / 8;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].widest_in_row) used += RowBytes(columns[i], bytes_per_char);
  }
  const size_t left = used < kMaxRowBytes ? kMaxRowBytes - used : 0;
  const size_t share = left / wide.size();
  const size_t most = static_cast<size_t>(kMaxVarBytes) / static_cast<size_t>(bytes_per_char);
  const size_t chars = std::min(most, share > 2 ? (share - 2) / bytes_per_char : 0);
  const int key_bytes = options.server_floor.KeyPrefixBytes();
  for (size_t i : wide) {
    ZelMappedColumn& c = columns[i];
    c.length = std::max(c.length, static_cast<int>(chars));
    c.index_prefix = c.length * bytes_per_char > key_bytes ? key_bytes / bytes_per_char : 0;
    c.warnings.push_back("The column " + Quoted(table.columns[i].name) + " of the table " +
                         Quoted(table.name) + " is written as " + c.TypeText() +
                         ", as wide as MySQL's row of 65535 bytes leaves it, not as LONGTEXT: "
                         "so it keeps its default, which MySQL takes on no TEXT column.");
  }
}

}  // namespace

std::vector<ZelMappedColumn> MapTable(const ZelSourceTable& table,
                                      const std::vector<ZelColumnScan>& scans,
                                      const ZelMappingOptions& options) {
  std::vector<ZelMappedColumn> columns;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    columns.push_back(MapColumn(table, i, scans[i], KeyUseOf(table, i), options));
  }
  ShareTheRow(table, columns, options);
  FitRowSize(table, columns, options);
  return columns;
}
