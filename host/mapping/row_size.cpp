/*
 * Adds up what a table's columns take in a MySQL row and, while the sum is too large, moves one
 * column after another out of it. Each round picks the widest column that may change, rewrites it
 * in place and corrects the running total by the difference. The rounds end when the row fits or
 * no candidate is left.
 */
#include "host/mapping/row_size.h"

#include <string>

#include "host/base/sentence_text.h"
#include "host/mapping/character_set.h"
#include "host/mapping/mysql_type_words.h"

size_t RowBytes(const ZelMappedColumn& column, int bytes_per_char) {
  const std::string& w = column.type_word;
  if (w == "VARCHAR" || w == "VARBINARY") {
    // VARCHAR(40) at 4 bytes per character counts 160 + 1 = 161; VARCHAR(64) reaches 256 and needs
    // two length bytes, so 258.
    size_t bytes = static_cast<size_t>(column.length) * (w == "VARCHAR" ? bytes_per_char : 1);
    return bytes + (bytes > 255 ? 2 : 1);
  }
  if (IsTextOrBlobWord(w)) return 12;
  if (w == "DECIMAL") return static_cast<size_t>(column.length) / 2 + 1;
  if (w == "TINYINT" || w == "BOOL" || w == "YEAR") return 1;
  if (w == "SMALLINT") return 2;
  if (w == "MEDIUMINT" || w == "DATE" || w == "TIME") return 3;
  if (w == "INT") return 4;
  return 8;
}

void FitRowSize(const ZelSourceTable& table, std::vector<ZelMappedColumn>& columns,
                const ZelMappingOptions& options) {
  const int bytes_per_char = BytesPerCharacter(options.charset);
  // Null flags take a bit each.
  size_t total = (columns.size() + 7) / 8;
  for (const auto& c : columns) total += RowBytes(c, bytes_per_char);
  // Two unindexed VARCHAR(10000) columns at 4 bytes per character count 40002 each, 80005 with the
  // flag byte; turning the first into TEXT leaves 80005 - 40002 + 12 = 40015. A converted column
  // is no longer a candidate, so the loop cannot run forever.
  while (total > kMaxRowBytes) {
    ZelMappedColumn* widest = nullptr;
    size_t widest_index = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
      auto& c = columns[i];
      if (c.key_use != ZelKeyUse::kNone) continue;
      if (c.type_word != "VARCHAR" && c.type_word != "VARBINARY") continue;
      if (!widest || RowBytes(c, bytes_per_char) > RowBytes(*widest, bytes_per_char)) {
        widest = &c;
        widest_index = i;
      }
    }
    if (!widest) break;  // only key columns are left: MySQL will say what it refuses
    total -= RowBytes(*widest, bytes_per_char);
    // Taken before the word and length change, since the warning names the old type.
    std::string before = widest->TypeText();
    bool binary = widest->type_word == "VARBINARY";
    widest->type_word = binary ? "BLOB" : "TEXT";
    widest->length = 0;
    total += RowBytes(*widest, bytes_per_char);
    std::string where = "The column " + Quoted(table.columns[widest_index].name) +
                        " of the table " + Quoted(table.name);
    widest->warnings.push_back(where + " is written as " + widest->type_word + " instead of " +
                               before + " to keep the row within MySQL's 65535 bytes.");
    using Kind = ZelMappedDefault::Kind;
    // DEFAULT NULL stays, as MySQL takes it on TEXT and BLOB columns.
    if (widest->default_value.kind == Kind::kText || widest->default_value.kind == Kind::kNumber) {
      widest->warnings.push_back("The default of the column " +
                                 Quoted(table.columns[widest_index].name) + " of the table " +
                                 Quoted(table.name) + " is dropped: MySQL refuses a default on " +
                                 widest->type_word + " columns.");
      widest->default_value = {};
    }
  }
}
