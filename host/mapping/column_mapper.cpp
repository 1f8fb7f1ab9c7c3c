/*
 * Chooses the MySQL type, nullability, index prefix, collation and default of one SQLite column
 * from its declared type, its use in keys and a scan of its values. MapColumn builds a
 * ColumnMapper for a single call, and Map runs its steps in a fixed order, each adding to the
 * result in m_. The stored values outrank the declaration: a type that cannot hold them is widened
 * or replaced, mostly with a warning. Errors are collected beside the warnings and do not stop the
 * mapping.
 */
#include "host/mapping/column_mapper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"
#include "host/mapping/character_set.h"
#include "host/mapping/declared_type.h"
#include "host/mapping/mysql_names.h"
#include "host/mapping/mysql_type_words.h"
#include "host/mapping/nocase_collation.h"
#include "platform/text.h"

namespace {

// Building one column's mapping.
class ColumnMapper {
 public:
  // Members are initialized in the order they are declared below, and some need earlier ones:
  // declared_ reads column_, and nocase_collation_ reads nocase_. The table, scan and options are
  // kept as references and must outlive the mapper.
  ColumnMapper(const ZelSourceTable& table, size_t index, const ZelColumnScan& scan,
               ZelKeyUse key_use, const ZelMappingOptions& options)
      : table_(table),
        column_(table.columns[index]),
        scan_(scan),
        options_(options),
        declared_(ParseDeclaredType(column_.declared_type)),
        bytes_per_char_(BytesPerCharacter(options.charset)),
        rowid_alias_(table.rowid_alias == static_cast<int>(index)),
        in_foreign_key_(std::any_of(table.foreign_keys.begin(), table.foreign_keys.end(),
                                    [&](const ZelSourceForeignKey& key) {
                                      return std::find(key.columns.begin(), key.columns.end(),
                                                       table.columns[index].name) !=
                                             key.columns.end();
                                    })),
        nocase_(IsNoCaseColumn(column_)),
        nocase_collation_(nocase_ ? NoCaseCollation(options.charset) : std::string()) {
    m_.key_use = key_use;
    where_ = "The column " + Quoted(column_.name) + " of the table " + Quoted(table_.name);
  }

  // Nullability comes first because MapDefault reads it; the type must stand before CheckValues
  // and MapDefault, which both go by m_.kind. The storage classes are tried from the least to the
  // most restrictive: one blob makes the column binary, one text makes it a text or date column,
  // one real rules out the integer types.
  ZelMappedColumn Map() {
    std::string name_error = CheckMySQLName(column_.name, "column", table_.name);
    if (!name_error.empty()) m_.errors.push_back(name_error);
    MapNullability();
    if (rowid_alias_) {
      MapRowidAlias();
    } else if (scan_.blobs > 0) {
      MapBinary();
    } else if (scan_.texts > 0) {
      // MapDate returns false only when the column is not declared as a date or time; otherwise it
      // has set a type itself, a text type if need be.
      if (!MapDate()) MapText(false);
    } else if (scan_.reals > 0) {
      MapReal();
      WarnIfDeclaredDate();
    } else if (scan_.integers > 0) {
      MapInteger();
    } else {
      MapWithoutValues();
    }
    CheckValues();
    MapDefault();
    // MapTextType chose a wide VARCHAR only so that the column could have a default. A default of
    // NULL ends here too, since LONGTEXT needs no clause for it. The index prefix and collation
    // already set stay in force.
    if (m_.widest_in_row && m_.default_value.kind != ZelMappedDefault::Kind::kText &&
        m_.default_value.kind != ZelMappedDefault::Kind::kNumber) {
      // The default is not carried: nothing to keep a VARCHAR for.
      m_.widest_in_row = false;
      Set("LONGTEXT", 0, 0, ZelTargetKind::kText);
    }
    m_.value_bytes = NeededBytes();
    m_.value_chars = NeededChars();
    m_.holds_numbers = scan_.integers > 0 || scan_.reals > 0;
    m_.holds_texts = scan_.texts > 0;
    m_.holds_blobs = scan_.blobs > 0;
    // The result is moved out, so Map can be called only once on a mapper.
    return std::move(m_);
  }

 private:
  bool Keyed() const { return m_.key_use != ZelKeyUse::kNone; }
  // What one index column may take on the oldest servers planned for: bytes, and characters of
  // the tables' character set.
  int KeyBytes() const { return options_.server_floor.KeyPrefixBytes(); }
  // Rounds down, so that the characters never take more than the key's bytes: 767 bytes at 3 bytes
  // a character give 255.
  int KeyChars() const { return KeyBytes() / bytes_per_char_; }
  bool Unique() const {
    return m_.key_use == ZelKeyUse::kUnique || m_.key_use == ZelKeyUse::kPrimary;
  }
  // Whether a key holds the column whole: a unique key (a prefix would judge uniqueness on the
  // prefix only) or a foreign key (MySQL takes no prefix there, nor a TEXT column).
  bool Whole() const { return Unique() || in_foreign_key_; }
  void Warn(const std::string& sentence) { m_.warnings.push_back(sentence); }
  // Leaves modifiers, index_prefix and the warnings alone, so a second call replaces only the
  // type. TypeText() describes what was set last: a warning that quotes it has to come after the
  // call.
  void Set(const std::string& word, int length, int scale, ZelTargetKind kind) {
    m_.type_word = word;
    m_.length = length;
    m_.scale = scale;
    m_.kind = kind;
  }

  // A column is nullable unless it is declared NOT NULL or is in the primary key. NULLs found by
  // the scan override both, since the rows could not be loaded otherwise. key_use stays kPrimary
  // even when the key is refused, so Unique() still holds and the type is chosen for the UNIQUE
  // index.
  void MapNullability() {
    m_.nullable = !column_.not_null && m_.key_use != ZelKeyUse::kPrimary;
    if (scan_.nulls == 0 || m_.nullable) return;
    if (m_.key_use == ZelKeyUse::kPrimary && !rowid_alias_) {
      m_.primary_key_refused = true;
      Warn(where_ +
           " holds NULL in the primary key, which MySQL does not allow; the key is "
           "written as a UNIQUE index.");
    } else {
      Warn(where_ + " is declared NOT NULL but holds NULL; it is written as nullable.");
    }
    m_.nullable = true;
  }

  // The type is fixed without a look at the declared one: a rowid is a signed 64-bit integer,
  // which is just what BIGINT holds. With auto_increment set, MapDefault accepts no default.
  void MapRowidAlias() {
    Set("BIGINT", 0, 0, ZelTargetKind::kNumber);
    m_.nullable = false;
    if (scan_.has_zero_integer) {
      Warn(where_ +
           " holds the key value 0, which MySQL's AUTO_INCREMENT would replace by a new "
           "number; it is written without AUTO_INCREMENT.");
    } else {
      m_.auto_increment = true;
    }
  }

  // Integers only (and NULL).
  void MapInteger() {
    // The declared type gives a starting rank in kIntegerTypes, and the bounds of the values push
    // it up until they fit. Columns declared with none of the integer families start at rank 4,
    // the widest, and get no warning.
    int64_t min = scan_.min_integer, max = scan_.max_integer;
    switch (declared_.family) {
      case ZelTypeFamily::kDecimal:
        // The result can be ignored: 64-bit integers have at most 19 digits and no fraction, so
        // even with a scale of 30 the widened precision is 49, within the limit of 65.
        MapDecimal(declared_.length, declared_.scale);
        return;
      case ZelTypeFamily::kDate:
      case ZelTypeFamily::kDateTime:
      case ZelTypeFamily::kTime:
        Set("BIGINT", 0, 0, ZelTargetKind::kNumber);
        WarnIfDeclaredDate();
        return;
      case ZelTypeFamily::kYear:
        // MySQL would read small numbers in a YEAR column as two-digit years, 70 as 1970, so
        // numbers outside this range send the column to an integer type instead.
        if (min >= 1901 && max <= 2155) {
          Set("YEAR", 0, 0, ZelTargetKind::kNumber);
          return;
        }
        break;
      default:
        break;
    }
    int rank = 4;
    bool is_unsigned = false;
    if (declared_.family == ZelTypeFamily::kInteger) {
      rank = declared_.rank;
      is_unsigned = declared_.is_unsigned;
    } else if (declared_.family == ZelTypeFamily::kBool ||
               declared_.family == ZelTypeFamily::kYear) {
      rank = declared_.family == ZelTypeFamily::kBool ? 0 : 1;
    }
    // Must come before the search for a rank: no unsigned type holds a negative number, so the
    // search would end at rank 4 without a fit.
    if (is_unsigned && min < 0) {
      Warn(where_ + " is declared " + column_.declared_type +
           " but holds negative numbers; it is written without UNSIGNED.");
      is_unsigned = false;
    }
    // Starts at the declared rank, so a type is never narrowed to the values. Rank 4 is taken
    // without a check, as it holds any 64-bit integer. A BOOL column with values from 0 to 200
    // fails at rank 0, whose signed byte ends at 127, and moves up.
    int fit = rank;
    while (fit < 4 && !FitsInteger(fit, is_unsigned, min, max)) ++fit;
    std::string word = kIntegerTypes[fit].word;
    // BOOL is MySQL's other word for its one-byte integer, so it is right only while the column
    // stays at rank 0.
    if (fit == rank && declared_.family == ZelTypeFamily::kBool) word = "BOOL";
    Set(word, 0, 0, ZelTargetKind::kNumber);
    if (is_unsigned) m_.modifiers = "UNSIGNED";
    bool declared_integer = declared_.family == ZelTypeFamily::kInteger ||
                            declared_.family == ZelTypeFamily::kBool ||
                            declared_.family == ZelTypeFamily::kYear;
    // A YEAR column that gets here has failed the range test above, so it is reported even when
    // its starting rank fits.
    if (declared_integer && (fit != rank || declared_.family == ZelTypeFamily::kYear)) {
      Warn(where_ + " is declared " + column_.declared_type + " but holds numbers from " +
           std::to_string(min) + " to " + std::to_string(max) + "; it is written as " +
           m_.TypeText() + ".");
    }
  }

  // A column declared as a date or time that holds numbers only, integers or reals: MySQL would
  // read them as dates, so they keep a number type.
  void WarnIfDeclaredDate() {
    ZelTypeFamily f = declared_.family;
    if (f != ZelTypeFamily::kDate && f != ZelTypeFamily::kDateTime && f != ZelTypeFamily::kTime)
      return;
    Warn(where_ + " is declared " + column_.declared_type +
         " but holds numbers, not dates; it is written as " + m_.TypeText() + ".");
  }

  // DECIMAL(p,s) when all numbers fit, else widened; false when even DECIMAL(65,30) is too small.
  bool MapDecimal(int precision, int scale) {
    // The digits before and after the point are widened separately, so neither side loses room.
    // DECIMAL(5,2) with values of up to 5 digits before and 3 after becomes DECIMAL(8,3): the
    // scale grows to 3, and max(3, 5) + 3 gives the precision. When it returns false, the type and
    // warnings are untouched, and the caller can try another type.
    int before = scan_.max_integer_digits, after = scan_.max_fraction_digits;
    if (before <= precision - scale && after <= scale) {
      Set("DECIMAL", precision, scale, ZelTargetKind::kDecimal);
      return true;
    }
    int new_scale = std::max(scale, after);
    int new_precision = std::max(precision - scale, before) + new_scale;
    if (new_scale > 30 || new_precision > 65) return false;
    Set("DECIMAL", new_precision, new_scale, ZelTargetKind::kDecimal);
    Warn(where_ + " is declared " + column_.declared_type + " but holds numbers with up to " +
         std::to_string(before) + " digits before and " + std::to_string(after) +
         " after the point; it is written as " + m_.TypeText() + ".");
    return true;
  }

  // Reals, maybe with integers.
  void MapReal() {
    // A DOUBLE holds each integer up to 2^53 exactly; above that, neighbours such as 2^53 and 2^53
    // + 1 become the same number. Only the integers count here, as the reals are doubles already.
    bool integers_exact = scan_.integers == 0 || (scan_.min_integer >= -kMaxExactInDouble &&
                                                  scan_.max_integer <= kMaxExactInDouble);
    if (declared_.family == ZelTypeFamily::kDecimal) {
      if (MapDecimal(declared_.length, declared_.scale)) return;
      if (integers_exact) {
        Set("DOUBLE", 0, 0, ZelTargetKind::kNumber);
        Warn(where_ + " is declared " + column_.declared_type +
             " but holds reals too long for any DECIMAL; it is written as DOUBLE.");
        return;
      }
    } else {
      if (integers_exact) {
        Set("DOUBLE", 0, 0, ZelTargetKind::kNumber);
        return;
      }
      // Integers beyond 2^53 would change in a DOUBLE.
      if (MapDecimal(std::min(65, scan_.max_integer_digits + scan_.max_fraction_digits),
                     scan_.max_fraction_digits)) {
        Warn(where_ +
             " holds integers beyond 2^53, which a DOUBLE would change, beside reals; "
             "it is written as " +
             m_.TypeText() + ".");
        return;
      }
    }
    // The last resort. The flag makes MapTextType size the column for numbers written as texts and
    // pass over a declared character length.
    MapText(true);
    Warn(where_ +
         " holds integers and reals that no MySQL number type holds exactly; it is "
         "written as " +
         m_.TypeText() + " with the numbers as texts.");
  }

  bool MapDate() {
    ZelTypeFamily f = declared_.family;
    if (f != ZelTypeFamily::kDate && f != ZelTypeFamily::kDateTime && f != ZelTypeFamily::kTime)
      return false;
    // One number among the texts is enough to rule out the date types, since MySQL would read it
    // as a date. Each test below needs all the texts to have the same shape, so a mix of dates and
    // date-times becomes text.
    if (scan_.texts == scan_.non_null()) {
      const int64_t texts = scan_.texts;
      // Dates alone become DATE even in a column declared as a date-time: DATETIME would give them
      // back with 00:00:00 added.
      if (f != ZelTypeFamily::kTime && scan_.date_texts == texts) {
        Set("DATE", 0, 0, ZelTargetKind::kDateTime);
        if (f == ZelTypeFamily::kDateTime) {
          Warn(where_ + " is declared " + column_.declared_type +
               " but holds dates without times; it is written as DATE.");
        }
        return true;
      }
      // A DATETIME without a precision rounds off fractions of a second, so a single value with a
      // fraction sends the column to text. TIME is treated alike below.
      if (f != ZelTypeFamily::kTime && scan_.datetime_texts == texts &&
          scan_.max_datetime_fraction == 0) {
        Set("DATETIME", 0, 0, ZelTargetKind::kDateTime);
        return true;
      }
      if (f == ZelTypeFamily::kTime && scan_.time_texts == texts && scan_.max_time_fraction == 0) {
        Set("TIME", 0, 0, ZelTargetKind::kDateTime);
        return true;
      }
    }
    MapText(false);
    Warn(where_ + " is declared " + column_.declared_type +
         " but not all its values are dates that MySQL keeps as they are written; it is written "
         "as " +
         m_.TypeText() + ".");
    return true;
  }

  // Characters the longest value needs as text, numbers included.
  size_t NeededChars() const {
    // The scan measures texts only. Numbers in a text column are written as texts as well, so
    // their longest forms count once there is at least one of them.
    size_t chars = scan_.max_text_chars;
    if (scan_.integers) chars = std::max<size_t>(chars, kIntegerTextChars);
    if (scan_.reals) chars = std::max<size_t>(chars, kRealTextChars);
    return chars;
  }
  size_t NeededBytes() const {
    size_t bytes = std::max(scan_.max_blob_bytes, scan_.max_text_bytes);
    if (scan_.integers) bytes = std::max<size_t>(bytes, kIntegerTextChars);
    if (scan_.reals) bytes = std::max<size_t>(bytes, kRealTextChars);
    return bytes;
  }

  // A text type, then the collation that keeps SQLite's NOCASE where the column has it.
  void MapText(bool numbers) {
    MapTextType(numbers);
    // MapTextType may have turned the column into a binary one, which has no collation to set.
    if (!nocase_ || m_.kind != ZelTargetKind::kText) return;
    if (!nocase_collation_.empty()) {
      // Replaces the _bin collation that MapTextType gives a unique key: under NOCASE SQLite
      // itself treats 'A' and 'a' as equal, so the key loses no rows by it.
      m_.modifiers = "COLLATE " + nocase_collation_;
      Warn(NoCaseSentence(where_, nocase_collation_, options_.server_floor.Text()));
      return;
    }
    Warn(where_ +
         " compares texts without letter case in SQLite (COLLATE NOCASE), which is kept "
         "only in the character sets utf8mb4, utf8 and utf8mb3; in " +
         options_.charset + " it compares with letter case" +
         (Unique() ? " (its binary collation)."
                   : " where the "
                     "character set's default collation does."));
  }

  void MapTextType(bool numbers) {
    // Under NOCASE the collation's own rule for blanks at the end decides, by the values.
    if (Unique() && scan_.has_trailing_blank && nocase_collation_.empty()) {
      MapBinary();
      Warn(where_ +
           " holds texts that end with blanks in a unique key, where MySQL's text "
           "comparison would ignore those blanks; it is written as " +
           m_.TypeText() + ".");
      return;
    }
    size_t needed = NeededChars();
    size_t declared_length = (declared_.family == ZelTypeFamily::kChar && !numbers)
                                 ? static_cast<size_t>(declared_.length)
                                 : 0;
    m_.kind = ZelTargetKind::kText;
    if (Whole()) {
      // The declared length, or without one as many characters as one index column takes
      // whole on the oldest servers planned for (768 in utf8mb4 with 3072-byte keys, 191 with
      // 767): the key's bytes are shared among its columns later (index_fit.h).
      m_.declared_length = static_cast<int>(declared_length);
      // The values can exceed the declared length, as SQLite does not enforce it: VARCHAR(20) with
      // a text of 30 characters gives 30. Without a declared length the column gets KeyChars() or
      // more.
      size_t length =
          std::max(needed, declared_length > 0 ? declared_length : static_cast<size_t>(KeyChars()));
      if (length * bytes_per_char_ > kMaxVarBytes) {
        Set(TextWordForBytes(length * bytes_per_char_, 1, false), 0, 0, ZelTargetKind::kText);
      } else {
        Set("VARCHAR", static_cast<int>(length), 0, ZelTargetKind::kText);
      }
      // Measured on the longest value, not on the column's length. With 3072 bytes and utf8mb4,
      // 768 characters still fit whole, while 769 bring a prefix of 768 and the warning.
      if (needed * bytes_per_char_ > static_cast<size_t>(KeyBytes())) {
        m_.index_prefix = KeyChars();
        Warn(where_ + " holds texts of up to " + std::to_string(needed) +
             " characters, more than the " + std::to_string(KeyChars()) +
             " that one index column holds whole (" + std::to_string(KeyBytes()) + " bytes on " +
             options_.server_floor.Text() + "); its indexes cover the first " +
             std::to_string(m_.index_prefix) + " characters" +
             (Unique() ? ", and uniqueness is checked on those only." : "."));
      }
      // The set named binary is left out because it has no collation called binary_bin; it
      // compares bytes anyway.
      if (Unique() && !AsciiUpper(options_.charset).starts_with("BINARY")) {
        // SQLite compares texts by their bytes: a case-insensitive collation would reject
        // rows that SQLite's unique key holds.
        m_.modifiers = "COLLATE " + options_.charset + "_bin";
      }
      return;
    }
    // Unkeyed, or in plain indexes only: a plain index finds the same rows through a prefix,
    // so the column has the type it would have without the index.
    if (declared_length > 0) {
      size_t length = std::max(declared_length, needed);
      if (length * bytes_per_char_ <= kMaxVarBytes) {
        Set("VARCHAR", static_cast<int>(length), 0, ZelTargetKind::kText);
        if (needed > declared_length) {
          Warn(where_ + " is declared " + column_.declared_type + " but holds texts of up to " +
               std::to_string(needed) + " characters; it is written as " + m_.TypeText() + ".");
        }
        PrefixForPlainIndexes(length * bytes_per_char_, KeyChars());
        return;
      }
      // In a one-byte set the UTF-8 bytes of a text can outnumber its characters, so the larger of
      // the two sizes picks the type.
      Set(TextWordForBytes(std::max(length * bytes_per_char_, scan_.max_text_bytes), 1, false), 0,
          0, ZelTargetKind::kText);
      if (needed > declared_length) {
        Warn(where_ + " is declared " + column_.declared_type + " but holds texts of up to " +
             std::to_string(needed) + " characters; it is written as " + m_.type_word + ".");
      }
      // MySQL indexes a TEXT column only through a prefix, whatever its values. A size just above
      // the VARCHAR limit stands for that, so a keyed column gets its prefix.
      PrefixForPlainIndexes(kMaxVarBytes + 1, KeyChars());
      return;
    }
    if (numbers) {
      Set("VARCHAR", static_cast<int>(needed), 0, ZelTargetKind::kText);
      PrefixForPlainIndexes(needed * bytes_per_char_, KeyChars());
      return;
    }
    // Only a column in an index gets this VARCHAR. Without an index it becomes LONGTEXT, and
    // MapDefault drops a literal default with a warning.
    if (Keyed() && column_.default_text) {
      // MySQL takes no default on TEXT columns: a VARCHAR keeps it, as wide as the rest of
      // the row leaves (MapTable); LONGTEXT again when the default is not carried after all.
      Set("VARCHAR", static_cast<int>(kMaxVarBytes / bytes_per_char_), 0, ZelTargetKind::kText);
      m_.widest_in_row = true;
      PrefixForPlainIndexes(kMaxVarBytes, KeyChars());
      return;
    }
    // SQLite sets such a column no limit: the largest type of its kind.
    Set("LONGTEXT", 0, 0, ZelTargetKind::kText);
    PrefixForPlainIndexes(kMaxVarBytes + 1, KeyChars());
  }

  // A column in plain indexes only whose type is longer than one index column takes whole
  // (`bytes`): its indexes cover `prefix` characters (bytes for binary columns). A plain index
  // finds the same rows through a prefix, so this is not said.
  void PrefixForPlainIndexes(size_t bytes, int prefix) {
    // A VARCHAR(200) in utf8mb4 may take 800 bytes: with 767-byte keys its prefix is 191
    // characters, with 3072-byte keys it has none. A column in no index never gets a prefix.
    if (Keyed() && bytes > static_cast<size_t>(KeyBytes())) m_.index_prefix = prefix;
  }

  // Serves columns with blobs, texts whose blanks at the end must count in a unique key, and empty
  // columns declared binary. Lengths here are in bytes, so the prefix is KeyBytes() and not
  // KeyChars().
  void MapBinary() {
    size_t needed = NeededBytes();
    size_t declared_length =
        declared_.family == ZelTypeFamily::kBinary ? static_cast<size_t>(declared_.length) : 0;
    // A column with no declared type, or one that is not recognized, promises no kind of value, so
    // blobs in it are no surprise and bring no warning.
    bool declared_binary = declared_.family == ZelTypeFamily::kBinary ||
                           declared_.family == ZelTypeFamily::kBlobWord ||
                           declared_.family == ZelTypeFamily::kNone ||
                           declared_.family == ZelTypeFamily::kOther;
    if (scan_.blobs > 0 && !declared_binary) {
      Warn(where_ + " is declared " + column_.declared_type +
           " but holds binary values; it is written as a binary type.");
    }
    if (Whole()) {
      // A text column declared with a length keeps room for the bytes of its characters.
      if (declared_.family == ZelTypeFamily::kChar) {
        // The declared length counts characters: 20 of them in utf8mb4 need 80 bytes.
        declared_length = static_cast<size_t>(declared_.length) * bytes_per_char_;
      }
      // Multiplied by the bytes per character, the length may pass the range of an int, so it is
      // capped before the cast.
      m_.declared_length =
          static_cast<int>(std::min<size_t>(declared_length, std::numeric_limits<int>::max()));
      size_t length =
          std::max({needed, size_t{1},
                    declared_length > 0 ? declared_length : static_cast<size_t>(KeyBytes())});
      if (length > kMaxVarBytes) {
        Set(TextWordForBytes(length, 1, true), 0, 0, ZelTargetKind::kBinary);
      } else {
        Set("VARBINARY", static_cast<int>(length), 0, ZelTargetKind::kBinary);
      }
      if (needed > static_cast<size_t>(KeyBytes())) {
        m_.index_prefix = KeyBytes();
        Warn(where_ + " holds values of up to " + std::to_string(needed) +
             " bytes, more than the " + std::to_string(KeyBytes()) +
             " that one index column holds whole on " + options_.server_floor.Text() +
             "; its indexes cover the first " + std::to_string(KeyBytes()) + " bytes" +
             (Unique() ? ", and uniqueness is checked on those only." : "."));
      }
      return;
    }
    // Both the declared length and the longest value must fit a VARBINARY; if either is too long,
    // the type below is picked by size.
    if (declared_length > 0 && std::max(declared_length, needed) <= kMaxVarBytes) {
      const size_t length = std::max(declared_length, needed);
      Set("VARBINARY", static_cast<int>(length), 0, ZelTargetKind::kBinary);
      PrefixForPlainIndexes(length, KeyBytes());
      return;
    }
    // Without a declared length SQLite sets the column no limit: the largest type of its kind.
    Set(declared_length > 0 ? TextWordForBytes(std::max(declared_length, needed), 1, true)
                            : "LONGBLOB",
        0, 0, ZelTargetKind::kBinary);
    PrefixForPlainIndexes(kMaxVarBytes + 1, KeyBytes());
  }

  // An empty table or a column of NULLs only: the declared type decides.
  void MapWithoutValues() {
    // Has no default case, so a family added later needs its own line here, or the column ends up
    // without a type.
    switch (declared_.family) {
      case ZelTypeFamily::kInteger:
      case ZelTypeFamily::kBool:
        // Run for its choice of rank and UNSIGNED. It reads the bounds of a scan that met no
        // integers; these have to lie within the declared type, or the column would be widened for
        // values it does not have.
        MapInteger();
        return;
      case ZelTypeFamily::kYear:
        Set("YEAR", 0, 0, ZelTargetKind::kNumber);
        return;
      case ZelTypeFamily::kDecimal:
        Set("DECIMAL", declared_.length, declared_.scale, ZelTargetKind::kDecimal);
        return;
      case ZelTypeFamily::kNumeric:
      case ZelTypeFamily::kReal:
        Set("DOUBLE", 0, 0, ZelTargetKind::kNumber);
        return;
      case ZelTypeFamily::kDate:
        Set("DATE", 0, 0, ZelTargetKind::kDateTime);
        return;
      case ZelTypeFamily::kDateTime:
        Set("DATETIME", 0, 0, ZelTargetKind::kDateTime);
        return;
      case ZelTypeFamily::kTime:
        Set("TIME", 0, 0, ZelTargetKind::kDateTime);
        return;
      case ZelTypeFamily::kBinary:
      case ZelTypeFamily::kBlobWord:
        MapBinary();
        return;
      case ZelTypeFamily::kChar:
      case ZelTypeFamily::kTextWord:
      case ZelTypeFamily::kNone:
      case ZelTypeFamily::kOther:
        MapText(false);
        return;
    }
  }

  void CheckValues() {
    // Tested before the return below because it concerns reals, which can stand in a column of any
    // kind; MySQL has no infinity or NaN to store.
    if (scan_.has_non_finite_real()) {
      m_.errors.push_back(DescribeValueProblem(ZelValueProblem::kNonFiniteReal, table_.name,
                                               column_.name, scan_.first_non_finite_row));
    }
    // Binary columns take any bytes, so texts that go there need no valid UTF-8 and no character
    // set that holds them.
    if (m_.kind == ZelTargetKind::kBinary || scan_.texts == 0) return;
    if (!scan_.all_texts_valid_utf8()) {
      m_.errors.push_back(DescribeValueProblem(ZelValueProblem::kInvalidUtf8, table_.name,
                                               column_.name, scan_.first_invalid_utf8_row));
    }
    if (scan_.has_zero_character()) {
      m_.errors.push_back(DescribeValueProblem(ZelValueProblem::kZeroCharacter, table_.name,
                                               column_.name, scan_.first_zero_character_row));
    }
    std::string charset = AsciiUpper(options_.charset);
    // Sets not named below are held to ASCII, as nothing here knows which other characters they
    // have: é (U+00E9) is reported for latin1 too. The three-byte sets and ucs2 end at U+FFFF, so
    // an emoji such as U+1F600 needs one of the first group.
    char32_t limit = 0x7F;
    if (charset == "UTF8MB4" || charset == "UTF16" || charset == "UTF16LE" || charset == "UTF32") {
      limit = 0x10FFFF;
    } else if (charset == "UTF8" || charset == "UTF8MB3" || charset == "UCS2") {
      limit = 0xFFFF;
    }
    if (scan_.max_code_point > limit) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(scan_.max_code_point));
      m_.errors.push_back("Row " + std::to_string(scan_.max_code_point_row) + " of the table " +
                          Quoted(table_.name) + " holds in the column " + Quoted(column_.name) +
                          " the character " + code + ", which the character set " +
                          options_.charset + " cannot hold; use --charset utf8mb4.");
    }
  }

  // The default as written in SQLite, read as one literal.
  enum class Literal {
    // An empty default, distinct from the word NULL.
    kNone,
    kNull,
    kInteger,
    kReal,
    kString,
    kBlob,
    kBool,
    kCurrentTimestamp,
    kCurrentDate,
    kCurrentTime,
    // Whatever is not read as one of the literals above; MapDefault drops it.
    kExpression
  };

  // Fills `value` for booleans, strings and numbers only; for the other results it stays as it
  // was. The test for an empty text must come before front() and back() are used.
  static Literal ReadLiteral(const std::string& text, std::string* value) {
    std::string t = zel::ToUtf8(zel::Trim(zel::FromUtf8(text)));
    std::string upper = AsciiUpper(t);
    if (t.empty()) return Literal::kNone;
    if (upper == "NULL") return Literal::kNull;
    if (upper == "TRUE" || upper == "FALSE") {
      *value = upper == "TRUE" ? "1" : "0";
      return Literal::kBool;
    }
    if (upper == "CURRENT_TIMESTAMP") return Literal::kCurrentTimestamp;
    if (upper == "CURRENT_DATE") return Literal::kCurrentDate;
    if (upper == "CURRENT_TIME") return Literal::kCurrentTime;
    // SQLite also takes a default in double quotes as a string. The size test keeps a lone quote
    // from being its own closing quote.
    if ((t.front() == '\'' || t.front() == '"') && t.size() >= 2 && t.back() == t.front()) {
      std::string inner;
      for (size_t i = 1; i + 1 < t.size(); ++i) {
        inner += t[i];
        // A doubled quote stands for one: 'it''s' gives it's, as the first of the pair is copied
        // and the second skipped. The bound i + 2 keeps the closing quote from being taken for the
        // second of a pair.
        if (t[i] == t.front() && i + 2 < t.size() && t[i + 1] == t.front()) ++i;
      }
      *value = inner;
      return Literal::kString;
    }
    // The bytes are not decoded, since MapDefault drops a blob default whatever the column's kind.
    if ((upper.front() == 'X') && t.size() >= 3 && t[1] == '\'') return Literal::kBlob;
    return ReadNumber(t, value);
  }

  // A number literal: its normalized text in `value`.
  static Literal ReadNumber(const std::string& t, std::string* value) {
    // The sign is taken off first because std::from_chars accepts no plus sign.
    std::string s = t;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
      negative = s[0] == '-';
      s.erase(0, 1);
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      uint64_t number = 0;
      auto r = std::from_chars(s.data() + 2, s.data() + s.size(), number, 16);
      // More than 16 significant digits overflow 64 bits and make it an expression, as does
      // anything left after the digits.
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return Literal::kExpression;
      int64_t signed_number = static_cast<int64_t>(number);  // SQLite reads hex as 64 bits
      // Negated as unsigned, where wrapping is defined: 0x8000000000000000 has no positive
      // counterpart in int64_t. Without a minus sign, 0xFFFFFFFFFFFFFFFF comes out as -1.
      if (negative) signed_number = static_cast<int64_t>(0 - static_cast<uint64_t>(signed_number));
      *value = std::to_string(signed_number);
      return Literal::kInteger;
    }
    int64_t integer = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), integer);
    // The whole text must be used up, so 1.5 goes on to the test for reals, and so do digits too
    // large for int64_t.
    if (r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty()) {
      *value = std::to_string(negative ? -integer : integer);
      return Literal::kInteger;
    }
    double real = 0;
    auto rr = std::from_chars(s.data(), s.data() + s.size(), real);
    // The test of the first character keeps out inf and nan, which std::from_chars would read as
    // numbers. A number too large for a double, such as 1e999, sets an error and becomes an
    // expression.
    if (rr.ec == std::errc() && rr.ptr == s.data() + s.size() && !s.empty() &&
        (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.') && std::isfinite(real)) {
      *value = RealText(negative ? -real : real);
      return Literal::kReal;
    }
    return Literal::kExpression;
  }

  // Reads default_text without a test, so it may be called only once MapDefault has found a
  // default. Clearing default_value lets Map turn a VARCHAR kept for the default back into
  // LONGTEXT.
  void Drop(const std::string& reason) {
    Warn("The default " + *column_.default_text + " of the column " + Quoted(column_.name) +
         " of the table " + Quoted(table_.name) + " is dropped: " + reason + ".");
    m_.default_value = {};
  }

  void MapDefault() {
    m_.default_value = {};
    if (!column_.default_text) return;
    std::string value;
    Literal literal = ReadLiteral(*column_.default_text, &value);
    using Kind = ZelMappedDefault::Kind;
    if (literal == Literal::kNone) return;
    if (literal == Literal::kNull) {
      // On a column that cannot be NULL the clause is left out without a warning, as it would set
      // nothing usable.
      if (m_.nullable && !m_.auto_increment) m_.default_value.kind = Kind::kNull;
      return;
    }
    if (literal == Literal::kExpression) return Drop("it is an SQLite expression");
    if (m_.auto_increment) return Drop("MySQL takes no default on an AUTO_INCREMENT column");
    // Tested before the kinds, because LONGTEXT and VARCHAR share the kind kText and only the type
    // word tells them apart.
    if (IsTextOrBlobWord(m_.type_word)) {
      return Drop("MySQL refuses a default on " + m_.type_word + " columns");
    }
    if (m_.kind == ZelTargetKind::kBinary)
      return Drop("defaults of binary columns are not carried");
    bool is_current = literal == Literal::kCurrentTimestamp || literal == Literal::kCurrentDate ||
                      literal == Literal::kCurrentTime;
    if (literal == Literal::kString && m_.kind != ZelTargetKind::kText) {
      // SQLite gives a quoted number in a numeric column its number.
      std::string number;
      Literal inner = ReadNumber(value, &number);
      // DEFAULT '5' on an integer column becomes the number 5. A string that is no number stays a
      // string and is dropped below.
      if ((inner == Literal::kInteger || inner == Literal::kReal) &&
          (m_.kind == ZelTargetKind::kNumber || m_.kind == ZelTargetKind::kDecimal)) {
        literal = inner;
        value = number;
      }
    }
    switch (m_.kind) {
      case ZelTargetKind::kNumber:
      case ZelTargetKind::kDecimal: {
        if (literal == Literal::kBool) literal = Literal::kInteger;
        if (literal != Literal::kInteger && literal != Literal::kReal) {
          return Drop("it is not a number, which the " + m_.TypeText() + " column needs");
        }
        // Negative for words that are not integer types, such as DOUBLE and DECIMAL. YEAR has to
        // be named beside it and has its own range.
        int rank = IntegerRank(m_.type_word);
        if (rank >= 0 || m_.type_word == "YEAR") {
          double real = 0;
          std::from_chars(value.data(), value.data() + value.size(), real);
          int64_t integer = 0;
          auto r = std::from_chars(value.data(), value.data() + value.size(), integer);
          bool whole = r.ec == std::errc() && r.ptr == value.data() + value.size();
          // Lets a default such as 5.0 or 1e3 through as 5 or 1000, while 2.5 is refused. The
          // bound of 9.2e18 lies just under 2^63, about 9.223e18, so the cast cannot overflow.
          if (!whole && literal == Literal::kReal && real == std::trunc(real) &&
              std::fabs(real) < 9.2e18) {
            integer = static_cast<int64_t>(real);
            whole = true;
          }
          bool fits =
              whole && (m_.type_word == "YEAR"
                            ? (integer >= 1901 && integer <= 2155)
                            : FitsInteger(rank, m_.modifiers == "UNSIGNED", integer, integer));
          if (!fits) return Drop("it does not fit the " + m_.TypeText() + " column");
          value = std::to_string(integer);
        } else if (m_.type_word == "DECIMAL") {
          double real = 0;
          std::from_chars(value.data(), value.data() + value.size(), real);
          // Written without an exponent, so that the digits on both sides of the point can be
          // counted.
          if (literal == Literal::kReal) value = RealTextFixed(real);
          ZelColumnScan digits;
          // Counts the digits with the function that scans column values, so the default is
          // measured as they are. In DECIMAL(5,2), 1234.5 has 4 digits before the point where 3
          // fit, and 1.125 has 3 after it where 2 fit; both are dropped.
          AddToScan(digits, ZelSourceValue{ZelStorageClass::kText, 0, 0, value}, 1);
          if (digits.max_integer_digits > m_.length - m_.scale ||
              digits.max_fraction_digits > m_.scale) {
            return Drop("it does not fit the " + m_.TypeText() + " column");
          }
        }
        m_.default_value = {Kind::kNumber, value};
        return;
      }
      case ZelTargetKind::kText: {
        if (is_current)
          return Drop("MySQL takes " + AsciiUpper(*column_.default_text) +
                      " only as the default of a date and time column");
        if (literal == Literal::kReal) {
          return Drop("SQLite would store it as a text of its own making");
        }
        if (literal == Literal::kBlob) return Drop("it is binary");
        // VARCHAR lengths count characters, so the UTF-8 bytes in `value` must not be compared
        // with them directly.
        size_t chars = zel::FromUtf8(value).size();
        if (m_.type_word == "VARCHAR" && chars > static_cast<size_t>(m_.length)) {
          return Drop("it is longer than the column");
        }
        // Integers and booleans get here as well and are kept as texts: TRUE gives '1'.
        m_.default_value = {Kind::kText, value};
        return;
      }
      case ZelTargetKind::kDateTime: {
        if (literal == Literal::kCurrentTimestamp && m_.type_word == "DATETIME") {
          if (!options_.server_floor.DatetimeCurrentTimestamp()) {
            return Drop(
                "MySQL before 5.6.5 and MariaDB before 10.0.1 take it on TIMESTAMP "
                "columns only");
          }
          m_.default_value = {Kind::kCurrentTimestamp, "CURRENT_TIMESTAMP"};
          return;
        }
        if (is_current) {
          return Drop("MySQL takes " + AsciiUpper(*column_.default_text) + " on a " + m_.type_word +
                      " column only as an expression");
        }
        int fraction = 0;
        ZelDateShape shape =
            literal == Literal::kString ? DateShapeOf(value, &fraction) : ZelDateShape::kNone;
        // The shape must match the type exactly: '2024-01-31' suits a DATE column but is dropped
        // on DATETIME. A default with a fraction is dropped, as these types are set without a
        // precision.
        bool fits =
            fraction == 0 && ((shape == ZelDateShape::kDate && m_.type_word == "DATE") ||
                              (shape == ZelDateShape::kDateTime && m_.type_word == "DATETIME") ||
                              (shape == ZelDateShape::kTime && m_.type_word == "TIME"));
        if (!fits) return Drop("it is not a value of the " + m_.type_word + " column");
        m_.default_value = {Kind::kText, value};
        return;
      }
      // Not reached, as binary columns returned above; the case keeps the switch complete.
      case ZelTargetKind::kBinary:
        break;
    }
  }

  const ZelSourceTable& table_;
  const ZelSourceColumn& column_;
  const ZelColumnScan& scan_;
  const ZelMappingOptions& options_;
  ZelDeclaredType declared_;
  int bytes_per_char_;
  bool rowid_alias_;
  bool in_foreign_key_;           // a column of a foreign key of its table
  bool nocase_;                   // SQLite compares the column by NOCASE
  std::string nocase_collation_;  // the collation that keeps it; empty when none does
  // The opening words shared by the warnings: names the column and its table.
  std::string where_;
  // The result in progress. Later steps read what earlier ones wrote here, such as kind, type_word
  // and nullable.
  ZelMappedColumn m_;
};

}  // namespace

// `column` must be a valid index into table.columns, as the mapper uses it without a check.
ZelMappedColumn MapColumn(const ZelSourceTable& table, size_t column, const ZelColumnScan& scan,
                          ZelKeyUse key_use, const ZelMappingOptions& options) {
  return ColumnMapper(table, column, scan, key_use, options).Map();
}
