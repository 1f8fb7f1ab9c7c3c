#include "host/plan/index_fit.h"

#include <algorithm>
#include <optional>

#include "host/base/sentence_text.h"
#include "host/mapping/character_set.h"
#include "host/mapping/key_bytes.h"
#include "host/mapping/key_comparison.h"
#include "host/source/key_duplicates.h"
#include "platform/text.h"

namespace {

// One index of the table by the positions of its columns, with the prefix it covers of each
// (0 for the whole column): each index has its own.
struct IndexColumns {
  std::string what;  // "The unique index \"u\" of the table \"t\""
  std::vector<size_t> columns;
  std::vector<int> prefixes;  // one per column
  bool unique = false;
  ZelIndexPlan* plan = nullptr;  // null for the primary key
};

class IndexFitter {
 public:
  IndexFitter(ZelTablePlan& table, const ZelMappingOptions& options,
              std::vector<std::string>& warnings)
      : table_(table),
        floor_(options.server_floor),
        bytes_per_char_(BytesPerCharacter(options.charset)),
        warnings_(warnings) {}

  // Fits the index; without `prefixes` (the index that MySQL makes for a foreign key, which
  // takes whole columns only) by the lengths of its columns alone. True when it fits.
  bool Fit(IndexColumns& index, bool prefixes = true) {
    if (Fits(index)) return true;
    // Shorter columns first: a VARCHAR or VARBINARY as long as its longest value.
    for (size_t k = 0; k < index.columns.size(); ++k) {
      const size_t c = index.columns[k];
      ZelMappedColumn& column = table_.columns[c];
      if (!IsLengthKeyPart(column) ||
          (column.type_word != "VARCHAR" && column.type_word != "VARBINARY")) {
        continue;
      }
      size_t longest =
          column.kind == ZelTargetKind::kBinary ? column.value_bytes : column.value_chars;
      // The default must stay a value of the column.
      if (column.default_value.kind == ZelMappedDefault::Kind::kText ||
          column.default_value.kind == ZelMappedDefault::Kind::kNumber) {
        longest = std::max(longest, zel::FromUtf8(column.default_value.text).size());
      }
      if (longest == 0 || longest >= static_cast<size_t>(column.length)) continue;
      column.length = static_cast<int>(longest);
      if (column.index_prefix >= column.length) column.index_prefix = 0;
      if (index.prefixes[k] >= column.length) index.prefixes[k] = 0;
      warnings_.push_back(ColumnWhat(c) + " is written as " + column.TypeText() +
                          ", the length of its longest value, so that " + Lower(index.what) +
                          " fits " + LimitText() + ".");
    }
    if (Fits(index)) return true;
    if (!prefixes) return false;
    // Then prefixes: what the columns of fixed size leave is shared out, the shortest columns
    // first taking what they need whole.
    int budget = floor_.IndexBytes();
    std::vector<size_t> cut;  // positions in the index
    for (size_t k = 0; k < index.columns.size(); ++k) {
      if (IsLengthKeyPart(table_.columns[index.columns[k]])) {
        cut.push_back(k);
      } else {
        budget -= PartBytes(index, k);
      }
    }
    std::sort(cut.begin(), cut.end(),
              [&](size_t a, size_t b) { return PartBytes(index, a) < PartBytes(index, b); });
    for (size_t i = 0; i < cut.size(); ++i) {
      const size_t k = cut[i];
      const ZelMappedColumn& column = table_.columns[index.columns[k]];
      const int share =
          std::min(budget / static_cast<int>(cut.size() - i), floor_.KeyPrefixBytes());
      const int bytes = PartBytes(index, k);
      if (bytes <= share) {
        budget -= bytes;
        continue;
      }
      const int unit = column.kind == ZelTargetKind::kBinary ? 1 : bytes_per_char_;
      const int prefix = std::max(1, share / unit);
      index.prefixes[k] = prefix;
      budget -= prefix * unit;
      warnings_.push_back(index.what + " covers the first " + std::to_string(prefix) +
                          (unit == 1 ? " bytes" : " characters") + " of the column " +
                          Quoted(table_.source.columns[index.columns[k]].name) +
                          " only, so that it fits " + LimitText() +
                          (index.unique ? "; its uniqueness is checked on them." : "."));
    }
    return true;
  }

 private:
  // The bytes of the index's `k`th column under the index's own prefix of it.
  int PartBytes(const IndexColumns& index, size_t k) const {
    return KeyPartBytes(table_.columns[index.columns[k]], index.prefixes[k], bytes_per_char_);
  }
  bool Fits(const IndexColumns& index) const {
    int sum = 0;
    for (size_t k = 0; k < index.columns.size(); ++k) {
      int bytes = PartBytes(index, k);
      if (IsLengthKeyPart(table_.columns[index.columns[k]]) && bytes > floor_.KeyPrefixBytes())
        return false;
      sum += bytes;
    }
    return sum <= floor_.IndexBytes();
  }
  std::string LimitText() const {
    std::string text = "InnoDB's limit of " + std::to_string(floor_.IndexBytes()) +
                       " bytes for the columns of an index";
    if (floor_.KeyPrefixBytes() < floor_.IndexBytes()) {
      text += " and " + std::to_string(floor_.KeyPrefixBytes()) + " bytes for one column on " +
              floor_.Text();
    }
    return text;
  }
  std::string ColumnWhat(size_t c) const {
    return "The column " + Quoted(table_.source.columns[c].name) + " of the table " +
           Quoted(table_.source.name);
  }
  static std::string Lower(std::string what) {
    if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z')
      what[0] = static_cast<char>(what[0] + 32);
    return what;
  }

  ZelTablePlan& table_;
  const ZelServerFloor& floor_;
  int bytes_per_char_;
  std::vector<std::string>& warnings_;
};

// A value of a key as a sentence shows it: at most 40 characters.
std::string Shown(const std::string& value) {
  std::string text = value;
  size_t at = 0;
  for (size_t count = 0; at < text.size() && count < 40; ++count) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  if (at < text.size()) return Quoted(text.substr(0, at)) + " (cut here)";
  return Quoted(text);
}

}  // namespace

void FitIndexes(CZelSQLiteSource& source, ZelTablePlan& table, const ZelMappingOptions& options,
                std::vector<std::string>& warnings) {
  const ZelSourceTable& source_table = table.source;
  // Each index starts from the prefix its columns need to be indexed at all (the mapping's,
  // for a column longer than one index column takes) and is fitted on its own.
  auto start_prefixes = [&table](IndexColumns& index) {
    for (size_t c : index.columns) index.prefixes.push_back(table.columns[c].index_prefix);
  };
  std::vector<IndexColumns> indexes;
  if (table.primary_key) {
    IndexColumns key{
        "The primary key of the table " + Quoted(source_table.name), {}, {}, true, nullptr};
    for (int c : PrimaryKeyColumns(source_table)) key.columns.push_back(static_cast<size_t>(c));
    start_prefixes(key);
    indexes.push_back(std::move(key));
  }
  for (auto& index : table.indexes) {
    IndexColumns columns{std::string(index.unique ? "The unique index " : "The index ") +
                             Quoted(index.name) + " of the table " + Quoted(source_table.name),
                         {},
                         {},
                         index.unique,
                         &index};
    bool complete = true;
    for (const auto& name : index.columns) {
      int c = SourceColumnIndex(source_table, name);
      complete = complete && c >= 0;
      if (c >= 0) columns.columns.push_back(static_cast<size_t>(c));
    }
    if (!complete) continue;  // not written (target_database.h)
    start_prefixes(columns);
    indexes.push_back(std::move(columns));
  }

  IndexFitter fitter(table, options, warnings);
  for (auto& index : indexes) fitter.Fit(index);
  // A column shortened for a later index may now be no longer than an earlier index's prefix
  // of it, which MySQL refuses: that index takes it whole.
  for (auto& index : indexes) {
    for (size_t k = 0; k < index.columns.size(); ++k) {
      const ZelMappedColumn& column = table.columns[index.columns[k]];
      const bool sized = column.type_word == "VARCHAR" || column.type_word == "VARBINARY";
      if (sized && index.prefixes[k] >= column.length) index.prefixes[k] = 0;
    }
  }

  bool primary_key_joins = false;
  for (const auto& index : indexes) {
    if (!index.unique) continue;
    bool check = false;
    std::vector<ZelKeyPart> parts;
    for (size_t k = 0; k < index.columns.size(); ++k) {
      const size_t c = index.columns[k];
      const ZelMappedColumn& column = table.columns[c];
      const int prefix = index.prefixes[k];
      ZelKeyPart part;
      part.column = source_table.columns[c].name;
      if (IsLengthKeyPart(column)) {
        check = check || KeyMayJoinValues(column, prefix);
        part.value_fold = [&column, prefix](const ZelSourceValue& value) {
          return MySQLKeyOf(value, column, prefix);
        };
      }
      parts.push_back(std::move(part));
    }
    if (!check) continue;
    std::optional<ZelKeyDuplicate> duplicate = FindKeyDuplicate(source, source_table, parts);
    if (!duplicate) continue;
    warnings.push_back(index.what + " holds values that SQLite keeps apart but MySQL takes as " +
                       "one, such as " + Shown(duplicate->first) + " and " +
                       Shown(duplicate->second) +
                       " (a number written as text equals that text, "
                       "an index prefix sees the prefix only, blanks at the end do not count); it "
                       "is written without UNIQUE" +
                       (index.plan ? "." : ", as a plain index."));
    if (index.plan) {
      index.plan->unique = false;
    } else {
      primary_key_joins = true;
    }
  }

  for (auto& index : indexes) {
    if (index.plan) index.plan->prefixes = index.prefixes;
  }
  if (table.primary_key) table.primary_key_prefixes = indexes.front().prefixes;
  if (primary_key_joins) {
    table.primary_key = false;
    table.primary_key_prefixes.clear();
    std::vector<std::string> names;
    for (size_t c : indexes.front().columns) names.push_back(source_table.columns[c].name);
    table.indexes.push_back({"sqlite_primary_key", names, std::vector<bool>(names.size(), false),
                             false, indexes.front().prefixes});
  }
}

bool IndexCutsColumn(const ZelTablePlan& table, int column) {
  if (column < 0) return false;
  auto cuts = [&](const std::vector<int>& key_columns, const std::vector<int>& prefixes) {
    for (size_t k = 0; k < key_columns.size() && k < prefixes.size(); ++k) {
      if (key_columns[k] == column && prefixes[k] > 0) return true;
    }
    return false;
  };
  if (table.primary_key && cuts(PrimaryKeyColumns(table.source), table.primary_key_prefixes))
    return true;
  for (const auto& index : table.indexes) {
    std::vector<int> key_columns;
    for (const auto& name : index.columns)
      key_columns.push_back(SourceColumnIndex(table.source, name));
    if (cuts(key_columns, index.prefixes)) return true;
  }
  return false;
}

bool FitForeignKeyIndex(ZelTablePlan& table, const std::vector<std::string>& columns,
                        const std::string& what, const ZelMappingOptions& options,
                        std::vector<std::string>& warnings) {
  IndexColumns index{"The index that MySQL makes for " + what, {}, {}, false, nullptr};
  for (const auto& name : columns) {
    int c = SourceColumnIndex(table.source, name);
    if (c >= 0) index.columns.push_back(static_cast<size_t>(c));
  }
  index.prefixes.assign(index.columns.size(), 0);  // whole columns
  return IndexFitter(table, options, warnings).Fit(index, /*prefixes*/ false);
}
