#include "host/plan/index_fit.h"

#include <algorithm>
#include <optional>

#include "host/base/sentence_text.h"
#include "host/mapping/character_set.h"
#include "host/mapping/key_bytes.h"
#include "host/mapping/key_comparison.h"
#include "host/mapping/mysql_type_words.h"
#include "host/mapping/row_size.h"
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
  // The index holds its columns whole: a unique key (a prefix would judge uniqueness on the
  // prefix only) or the index that MySQL makes for a foreign key (which takes no prefix).
  bool whole = false;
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
  // takes whole columns only) by the widths of its columns alone. True when it fits.
  bool Fit(IndexColumns& index, bool prefixes = true) {
    if (Fits(index)) return true;
    // A key that holds its columns whole shares its bytes among them; a plain index finds the
    // same rows through prefixes, so its columns keep their widths.
    if (index.whole && ShareWhole(index, prefixes)) return true;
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
      const int unit = Unit(column);
      const int prefix = std::max(1, share / unit);
      index.prefixes[k] = prefix;
      budget -= prefix * unit;
      // A plain index finds the same rows through a prefix: said only where a value is longer.
      if (!index.unique && Longest(column) <= static_cast<size_t>(prefix)) continue;
      warnings_.push_back(index.what + " covers the first " + std::to_string(prefix) +
                          (unit == 1 ? " bytes" : " characters") + " of the column " +
                          Quoted(table_.source.columns[index.columns[k]].name) +
                          " only, so that it fits " + LimitText() +
                          (index.unique ? "; its uniqueness is checked on them." : "."));
    }
    return true;
  }

 private:
  int Unit(const ZelMappedColumn& column) const {
    return column.kind == ZelTargetKind::kBinary ? 1 : bytes_per_char_;
  }

  // The widths of the text and binary columns of a key that holds its columns whole, the
  // widest that fit the limits together: each at least its longest value (and default) and at
  // most as wide as it is, those that need less leaving the rest to the others. A column whose
  // values are longer than one index column takes cannot be held whole: with `prefixes` it is
  // covered by a prefix, which shares the bytes as the others do (its uniqueness then judged on
  // it), else the key does not fit. Each column made narrower than it was is said, with the
  // limit that decided: the key's bytes, or the column's values where its share is less than
  // they need. False, and nothing changed, when even the longest values pass the limits.
  bool ShareWhole(IndexColumns& index, bool prefixes) {
    struct Part {
      size_t k;
      int unit;
      int least;  // in characters (bytes for binary columns)
      int most;
      bool prefix;  // covered by a prefix: its values are too long
    };
    std::vector<Part> parts;
    int budget = floor_.IndexBytes();
    for (size_t k = 0; k < index.columns.size(); ++k) {
      const ZelMappedColumn& column = table_.columns[index.columns[k]];
      if (!IsLengthKeyPart(column)) {
        budget -= PartBytes(index, k);
        continue;
      }
      const int unit = Unit(column);
      const int one_column = floor_.KeyPrefixBytes() / unit;
      const int longest = static_cast<int>(std::max<size_t>(Longest(column), 1));
      if (longest > one_column) {
        if (!prefixes) return false;
        parts.push_back({k, unit, 1, one_column, true});
        continue;
      }
      const bool sized = column.type_word == "VARCHAR" || column.type_word == "VARBINARY";
      const int most = std::min(sized ? column.length : kMaxVarBytes / unit, one_column);
      parts.push_back({k, unit, std::min(longest, most), most, false});
    }
    auto width = [](const Part& part, int share) {
      return std::clamp(share / part.unit, part.least, part.most);
    };
    auto total = [&](int share) {
      int sum = 0;
      for (const Part& part : parts) sum += width(part, share) * part.unit;
      return sum;
    };
    if (parts.empty() || total(0) > budget) return false;
    // The largest share of bytes that every column may take at most.
    int low = 0, high = floor_.KeyPrefixBytes();
    while (low < high) {
      const int mid = low + (high - low + 1) / 2;
      if (total(mid) <= budget) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    for (const Part& part : parts) {
      const size_t c = index.columns[part.k];
      ZelMappedColumn& column = table_.columns[c];
      const int w = width(part, low);
      if (part.prefix) {
        index.prefixes[part.k] = w;
        warnings_.push_back(index.what + " covers the first " + std::to_string(w) +
                            (part.unit == 1 ? " bytes" : " characters") + " of the column " +
                            Quoted(table_.source.columns[c].name) + " only, so that it fits " +
                            LimitText() +
                            (index.unique ? "; its uniqueness is checked on them." : "."));
        continue;
      }
      index.prefixes[part.k] = 0;
      const bool sized = column.type_word == "VARCHAR" || column.type_word == "VARBINARY";
      if (sized && w >= column.length) continue;
      column.type_word = column.kind == ZelTargetKind::kBinary ? "VARBINARY" : "VARCHAR";
      column.length = w;
      if (column.index_prefix >= w) column.index_prefix = 0;
      WarnNarrowed(c, index, w == part.least && low / part.unit < part.least);
    }
    return Fits(index);
  }

  // The longest value of the column, or its default where that is longer, in characters
  // (bytes for binary columns).
  static size_t Longest(const ZelMappedColumn& column) {
    size_t longest =
        column.kind == ZelTargetKind::kBinary ? column.value_bytes : column.value_chars;
    if (column.default_value.kind == ZelMappedDefault::Kind::kText ||
        column.default_value.kind == ZelMappedDefault::Kind::kNumber) {
      longest = std::max(longest, zel::FromUtf8(column.default_value.text).size());
    }
    return longest;
  }

  // "its longest value has 4 characters", "its values are empty".
  static std::string LongestText(const ZelMappedColumn& column) {
    const size_t longest = Longest(column);
    if (longest == 0) return "its values are empty";
    const bool binary = column.kind == ZelTargetKind::kBinary;
    return "its longest value has " + std::to_string(longest) +
           (binary ? (longest == 1 ? " byte" : " bytes")
                   : (longest == 1 ? " character" : " characters"));
  }

  // The warning for the column `c`, which `index` made narrower: `by_values` when its longest
  // value decided its width, not its share of the key's bytes.
  void WarnNarrowed(size_t c, const IndexColumns& index, bool by_values) {
    const ZelMappedColumn& column = table_.columns[c];
    std::string sentence = ColumnWhat(c);
    if (column.declared_length > 0) {
      sentence += " is declared " + table_.source.columns[c].declared_type + " but";
    }
    sentence += " is written as " + column.TypeText();
    if (by_values) {
      sentence += ", the length of its longest value, so that " + Lower(index.what) +
                  " holds its columns whole within " + LimitText();
    } else {
      sentence += ", the widest that " + Lower(index.what) + " holds whole" +
                  (index.columns.size() > 1 ? " beside its other columns" : "") + " within " +
                  LimitText() + "; " + LongestText(column);
    }
    warnings_.push_back(sentence + ".");
  }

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

// Keeps the row of `table` within MySQL's 65535 bytes where its key columns, as wide as their
// keys let them be, pass it: the VARCHAR and VARBINARY columns of keys share what the others
// leave, the widest made narrower first, never below their longest value, each with a warning.
// The columns outside keys were made TEXT or BLOB where they passed it (row_size.h).
void KeepTheRowWithinItsLimit(ZelTablePlan& table, const ZelMappingOptions& options,
                              std::vector<std::string>& warnings) {
  const int bytes_per_char = BytesPerCharacter(options.charset);
  struct Part {
    size_t c;
    int unit;
    int least;
    int length;
  };
  std::vector<Part> parts;
  size_t fixed = (table.columns.size() + 7) / 8;
  for (size_t c = 0; c < table.columns.size(); ++c) {
    const ZelMappedColumn& column = table.columns[c];
    const bool sized = column.type_word == "VARCHAR" || column.type_word == "VARBINARY";
    if (!sized || column.key_use == ZelKeyUse::kNone || column.widest_in_row) {
      fixed += RowBytes(column, bytes_per_char);
      continue;
    }
    const int unit = column.kind == ZelTargetKind::kBinary ? 1 : bytes_per_char;
    const int least = static_cast<int>(std::max<size_t>(
        column.kind == ZelTargetKind::kBinary ? column.value_bytes : column.value_chars, 1));
    parts.push_back({c, unit, std::min(least, column.length), column.length});
  }
  // The width of a part under a cap of `cap` bytes, and the row's bytes under it.
  auto width = [](const Part& part, int cap) {
    return std::max(part.least, std::min(part.length, cap / part.unit));
  };
  auto row = [&](int cap) {
    size_t total = fixed;
    for (const Part& part : parts) {
      const size_t bytes = static_cast<size_t>(width(part, cap)) * part.unit;
      total += bytes + (bytes > 255 ? 2 : 1);
    }
    return total;
  };
  if (row(kMaxVarBytes) <= kMaxRowBytes || row(0) > kMaxRowBytes) return;
  int low = 0, high = kMaxVarBytes;  // the largest cap that keeps the row within the limit
  while (low < high) {
    const int mid = low + (high - low + 1) / 2;
    if (row(mid) <= kMaxRowBytes) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  for (const Part& part : parts) {
    ZelMappedColumn& column = table.columns[part.c];
    const int w = width(part, low);
    if (w >= column.length) continue;
    column.length = w;
    if (column.index_prefix >= w) column.index_prefix = 0;
    warnings.push_back("The column " + Quoted(table.source.columns[part.c].name) +
                       " of the table " + Quoted(table.source.name) + " is written as " +
                       column.TypeText() +
                       " so that the row stays within MySQL's 65535 bytes beside the other "
                       "columns of keys.");
  }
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
        "The primary key of the table " + Quoted(source_table.name), {}, {}, true, nullptr, true};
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
                         &index,
                         index.unique};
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

  // Keys that hold their columns whole first, so that the prefixes of plain indexes are taken
  // of the widths those leave.
  IndexFitter fitter(table, options, warnings);
  for (auto& index : indexes) {
    if (index.whole) fitter.Fit(index);
  }
  KeepTheRowWithinItsLimit(table, options, warnings);
  for (auto& index : indexes) {
    if (!index.whole) fitter.Fit(index);
  }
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

namespace {

// Every index of `table` (a ZelTablePlan, const or not) as its columns' positions, with the
// prefixes it covers.
template <typename Table, typename Visit>
void ForEachIndex(Table& table, Visit visit) {
  if (table.primary_key) visit(PrimaryKeyColumns(table.source), table.primary_key_prefixes);
  for (auto& index : table.indexes) {
    std::vector<int> key_columns;
    for (const auto& name : index.columns)
      key_columns.push_back(SourceColumnIndex(table.source, name));
    visit(key_columns, index.prefixes);
  }
}

}  // namespace

bool IndexBeginsWhole(const ZelTablePlan& table, const std::vector<int>& columns) {
  bool found = false;
  ForEachIndex(table, [&](const std::vector<int>& key_columns, const auto& prefixes) {
    if (found || key_columns.size() < columns.size()) return;
    for (size_t k = 0; k < columns.size(); ++k) {
      if (key_columns[k] != columns[k]) return;
      if (k < prefixes.size() && prefixes[k] > 0) return;
    }
    found = true;
  });
  return found;
}

bool FitForeignKeyIndex(ZelTablePlan& table, const std::vector<std::string>& columns,
                        const std::string& what, const ZelMappingOptions& options,
                        std::vector<std::string>& warnings) {
  IndexColumns index{"The index that MySQL makes for " + what, {}, {}, false, nullptr, true};
  for (const auto& name : columns) {
    int c = SourceColumnIndex(table.source, name);
    if (c >= 0) index.columns.push_back(static_cast<size_t>(c));
  }
  index.prefixes.assign(index.columns.size(), 0);  // whole columns
  if (!IndexFitter(table, options, warnings).Fit(index, /*prefixes*/ false)) return false;
  // A column made narrower may now be no longer than another index's prefix of it, which
  // MySQL refuses: that index takes it whole.
  ForEachIndex(table, [&](const std::vector<int>& key_columns, auto& prefixes) {
    for (size_t k = 0; k < key_columns.size() && k < prefixes.size(); ++k) {
      if (key_columns[k] < 0) continue;
      const ZelMappedColumn& column = table.columns[static_cast<size_t>(key_columns[k])];
      const bool sized = column.type_word == "VARCHAR" || column.type_word == "VARBINARY";
      if (sized && prefixes[k] >= column.length) prefixes[k] = 0;
    }
  });
  return true;
}
