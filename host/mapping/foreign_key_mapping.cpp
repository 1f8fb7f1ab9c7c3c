#include "host/mapping/foreign_key_mapping.h"

#include <algorithm>

#include "host/base/ascii_case.h"
#include "host/mapping/mysql_type_words.h"

ForeignActions MapForeignAction(std::string_view sqlite_word, std::string_view what,
                                bool columns_nullable, bool defaults_null,
                                std::vector<std::string>& warnings) {
  std::string word = AsciiUpper(sqlite_word);
  if (word == "" || word == "NO ACTION") return faNoAction;
  if (word == "RESTRICT") return faRestrict;
  if (word == "CASCADE") return faCascade;
  if (word == "SET NULL") {
    if (columns_nullable) return faSetNull;
    warnings.push_back(std::string(what) +
                       " has the action SET NULL on columns that do not take "
                       "NULL, which MySQL refuses; it is written as NO ACTION.");
    return faNoAction;
  }
  if (word == "SET DEFAULT") {
    if (columns_nullable && defaults_null) return faSetNull;
    warnings.push_back(std::string(what) +
                       " has the action SET DEFAULT, which InnoDB refuses; it "
                       "is written as NO ACTION.");
    return faNoAction;
  }
  warnings.push_back(std::string(what) + " has the unknown action " + std::string(sqlite_word) +
                     "; it is written as NO ACTION.");
  return faNoAction;
}

ZelReconcile ReconcileForeignKeyTypes(ZelMappedColumn& referenced, ZelMappedColumn& referencing,
                                      const ZelMappingOptions& options) {
  ZelMappedColumn& a = referenced;
  ZelMappedColumn& b = referencing;
  int rank_a = IntegerRank(a.type_word), rank_b = IntegerRank(b.type_word);
  if (rank_a >= 0 && rank_b >= 0) {
    bool unsigned_a = a.modifiers == "UNSIGNED", unsigned_b = b.modifiers == "UNSIGNED";
    int rank;
    bool is_unsigned;
    if (unsigned_a == unsigned_b) {
      rank = std::max(rank_a, rank_b);
      is_unsigned = unsigned_a;
    } else {
      // A signed type one size up holds the unsigned side's values.
      int unsigned_rank = unsigned_a ? rank_a : rank_b;
      int signed_rank = unsigned_a ? rank_b : rank_a;
      rank = std::min(4, std::max(signed_rank, unsigned_rank + 1));
      is_unsigned = false;
    }
    std::string word = kIntegerTypes[rank].word;
    std::string modifiers = is_unsigned ? "UNSIGNED" : "";
    bool changed = false;
    for (ZelMappedColumn* c : {&a, &b}) {
      if (c->type_word != word || c->modifiers != modifiers) {
        c->type_word = word;
        c->modifiers = modifiers;
        changed = true;
      }
    }
    return changed ? ZelReconcile::kChanged : ZelReconcile::kUnchanged;
  }
  if (a.type_word == "DECIMAL" && b.type_word == "DECIMAL") {
    int scale = std::max(a.scale, b.scale);
    int precision = std::max(a.length - a.scale, b.length - b.scale) + scale;
    if (precision > 65) return ZelReconcile::kIncompatible;
    bool changed =
        a.length != precision || b.length != precision || a.scale != scale || b.scale != scale;
    a.length = b.length = precision;
    a.scale = b.scale = scale;
    return changed ? ZelReconcile::kChanged : ZelReconcile::kUnchanged;
  }
  bool binary_a = a.type_word == "VARBINARY", binary_b = b.type_word == "VARBINARY";
  if (binary_a != binary_b && (binary_a ? b.type_word : a.type_word) == "VARCHAR") {
    // A text key written as VARBINARY (its values end in blanks, which MySQL's text comparison
    // ignores): the text side takes its bytes into VARBINARY too.
    size_t length =
        std::max<size_t>({binary_a ? static_cast<size_t>(a.length) : a.value_bytes,
                          binary_b ? static_cast<size_t>(b.length) : b.value_bytes, size_t{1}});
    if (length > static_cast<size_t>(options.server_floor.KeyPrefixBytes())) {
      return ZelReconcile::kIncompatible;
    }
    for (ZelMappedColumn* c : {&a, &b}) {
      if (c->kind != ZelTargetKind::kBinary &&
          c->default_value.kind == ZelMappedDefault::Kind::kText) {
        c->default_value = {};
      }
      c->type_word = "VARBINARY";
      c->length = static_cast<int>(length);
      c->modifiers.clear();
      c->kind = ZelTargetKind::kBinary;
    }
    return ZelReconcile::kChanged;
  }
  if (IsTextOrBlobWord(a.type_word) || IsTextOrBlobWord(b.type_word)) {
    return ZelReconcile::kIncompatible;  // no whole index: the key was refused before
  }
  if (a.type_word == b.type_word && a.type_word == "VARCHAR") {
    if (a.modifiers == b.modifiers) return ZelReconcile::kUnchanged;
    // The collations must agree. The binary one wins, since values distinct under another
    // collation stay distinct under it; else the one given (NOCASE's) over the default.
    std::string modifiers = a.modifiers.ends_with("_bin")   ? a.modifiers
                            : b.modifiers.ends_with("_bin") ? b.modifiers
                            : a.modifiers.empty()           ? b.modifiers
                                                            : a.modifiers;
    a.modifiers = b.modifiers = modifiers;
    return ZelReconcile::kChanged;
  }
  if (a.type_word == b.type_word && a.length == b.length && a.scale == b.scale &&
      a.modifiers == b.modifiers) {
    return ZelReconcile::kUnchanged;
  }
  int integer_a = IntegerRank(a.type_word), integer_b = IntegerRank(b.type_word);
  if ((integer_a >= 0 && b.type_word == "DECIMAL") ||
      (integer_b >= 0 && a.type_word == "DECIMAL")) {
    // An integer and a DECIMAL: a DECIMAL with room for every integer of the integer type.
    ZelMappedColumn& decimal = a.type_word == "DECIMAL" ? a : b;
    ZelMappedColumn& integer = a.type_word == "DECIMAL" ? b : a;
    // Digits of the largest integer of TINYINT to BIGINT (SQLite holds no integer beyond
    // BIGINT's, unsigned or not).
    constexpr int kIntegerDigits[5] = {3, 5, 8, 10, 19};
    int digits = kIntegerDigits[IntegerRank(integer.type_word)];
    int precision = std::max(decimal.length - decimal.scale, digits) + decimal.scale;
    if (precision <= 65) {
      decimal.length = precision;
      integer.type_word = "DECIMAL";
      integer.length = precision;
      integer.scale = decimal.scale;
      integer.modifiers.clear();
      integer.kind = ZelTargetKind::kDecimal;  // a whole-number default fits it too
      return ZelReconcile::kChanged;
    }
  }
  // Any other pair of kinds (a number and a text, a date and a text, a DOUBLE and an integer):
  // every value of the referencing column equals a value of the referenced one (rows that refer
  // to nothing keep the key from being written), so the referencing column takes the referenced
  // column's type, in which those values are the same values.
  ZelMappedColumn widened = b;
  widened.type_word = a.type_word;
  widened.length = a.length;
  widened.scale = a.scale;
  widened.modifiers = a.modifiers;
  widened.kind = a.kind;
  widened.index_prefix = a.index_prefix;
  if (a.type_word == "VARCHAR" && b.type_word == "VARCHAR") {
    widened.length = std::max(a.length, b.length);
  }
  if (widened.kind != b.kind && widened.default_value.kind != ZelMappedDefault::Kind::kNull) {
    widened.default_value = {};  // a default of the other kind: said by the caller
  }
  b = std::move(widened);
  return ZelReconcile::kChanged;
}
