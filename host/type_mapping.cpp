/*
 * Chooses the MySQL type, nullability, default and index prefix for the columns of an SQLite
 * table, from their declared types and from what a scan found in their values, and widens a type
 * where the values need it. MapTable runs a ColumnMapper over the columns one by one, then trades
 * wide VARCHAR and VARBINARY columns for TEXT and BLOB until the row fits.
 * ReconcileForeignKeyTypes works on finished mappings, since it edits the types on both sides of a
 * key. Changes the user should know of become warnings on the mapped column; column names and
 * values that MySQL cannot take become errors.
 */
#include "host/type_mapping.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/text.h"

namespace {

// Longest texts of numbers in a text or binary column: an int64 and a shortest double.
constexpr int kIntegerTextChars = 20;
// The longest case has the form -2.2250738585072014e-308: sign, 17 digits, point and a
// five-character exponent make 24.
constexpr int kRealTextChars = 24;
// InnoDB's largest index key part and MySQL's row limit less a VARCHAR's length bytes.
constexpr int kMaxKeyBytes = 3072;
// With utf8mb4 at four bytes a character this allows VARCHAR(16383), as 16383 * 4 is 65532.
constexpr int kMaxVarBytes = 65532;
constexpr int kMaxRowBytes = 65535;
// DOUBLE holds every integer of at most this magnitude exactly.
constexpr int64_t kMaxExactInDouble = int64_t{1} << 53;

// Changes ASCII letters alone, whatever the locale, so the bytes of other UTF-8 characters pass
// through untouched.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// What a declared type asks for, read the way SQLite and MySQL users write them.
enum class Family {
  kInteger,
  kBool,
  kYear,
  kDecimal,        // DECIMAL(p[,s]) with a precision
  kNumeric,        // NUMERIC or DECIMAL without a precision
  kReal,
  kDate,
  kDateTime,
  kTime,
  kChar,           // CHAR(n), VARCHAR(n) and kin, or without length
  kTextWord,       // TINYTEXT, TEXT, MEDIUMTEXT, LONGTEXT, CLOB
  kBinary,         // BINARY(n), VARBINARY(n)
  kBlobWord,       // TINYBLOB, BLOB, MEDIUMBLOB, LONGBLOB
  kNone,           // no declared type
  kOther,          // any other word (JSON, UUID, ...): decided by the values
};

// A declared type taken apart by ParseDeclared. The rank is an index into kIntegers for integers
// and into the word lists of TextWordForBytes for text and blob words, so those tables must stay
// in rank order.
struct Declared {
  std::string text;  // upper case
  Family family = Family::kNone;
  int rank = 0;      // integers: 0 TINYINT to 4 BIGINT; text and blob words: 0 TINY to 3 LONG
  int length = 0;    // the first number in parentheses, 0 if none
  int scale = 0;
  bool is_unsigned = false;
};

int ReadNumber(const std::string& text, size_t* pos) {
  while (*pos < text.size() && text[*pos] == ' ') ++*pos;
  int value = 0;
  bool any = false;
  while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
    value = std::min(value * 10 + (text[*pos] - '0'), 1000000000);
    ++*pos;
    any = true;
  }
  // -1 tells missing digits from a written 0. VARCHAR(MAX) has no number and so leaves the length
  // at 0.
  return any ? value : -1;
}

// Takes the words before the parenthesis as the type's name and looks the first one up in kWords;
// a name not listed there is settled by SQLite's affinity rules. NVARCHAR(50) is not in the table
// but has CHAR in it, so it becomes kChar with the length 50, while JSON matches no rule and
// becomes kOther.
Declared ParseDeclared(std::string_view declared_type) {
  Declared d;
  d.text = Upper(zel::ToAscii(zel::Trim(zel::FromUtf8(declared_type))));
  std::string head = d.text.substr(0, d.text.find('('));
  size_t open = d.text.find('(');
  if (open != std::string::npos) {
    size_t pos = open + 1;
    int first = ReadNumber(d.text, &pos);
    if (first >= 0) {
      d.length = first;
      while (pos < d.text.size() && d.text[pos] == ' ') ++pos;
      if (pos < d.text.size() && d.text[pos] == ',') {
        ++pos;
        int second = ReadNumber(d.text, &pos);
        if (second >= 0) d.scale = second;
      }
    }
  }
  // Looked for in the whole text, because in INT(10) UNSIGNED the word follows the parentheses,
  // where `head` no longer reaches.
  d.is_unsigned = d.text.find("UNSIGNED") != std::string::npos;
  // The words of the head.
  std::vector<std::string> words;
  for (size_t i = 0; i < head.size();) {
    while (i < head.size() && head[i] == ' ') ++i;
    size_t start = i;
    while (i < head.size() && head[i] != ' ') ++i;
    if (i > start) words.push_back(head.substr(start, i - start));
  }
  auto has = [&](const char* word) { return std::find(words.begin(), words.end(), word) != words.end(); };
  std::string first = words.empty() ? "" : words.front();
  // UNSIGNED may also lead, as in UNSIGNED INT; the type's name is then the second word.
  if (first == "UNSIGNED" && words.size() > 1) first = words[1];

  struct Word {
    const char* word;
    Family family;
    int rank;
  };
  // INTEGER has the rank of BIGINT, as SQLite's integers have 64 bits, while INT keeps MySQL's 32
  // and is widened by MapInteger if the values ask for it. CHAR and VARCHAR are not listed; the
  // affinity step below finds them.
  static const Word kWords[] = {
      {"TINYINT", Family::kInteger, 0},    {"SMALLINT", Family::kInteger, 1},
      {"INT2", Family::kInteger, 1},       {"MEDIUMINT", Family::kInteger, 2},
      {"INT", Family::kInteger, 3},        {"INT4", Family::kInteger, 3},
      {"INTEGER", Family::kInteger, 4},    {"BIGINT", Family::kInteger, 4},
      {"INT8", Family::kInteger, 4},       {"BOOL", Family::kBool, 0},
      {"BOOLEAN", Family::kBool, 0},       {"YEAR", Family::kYear, 0},
      {"DECIMAL", Family::kDecimal, 0},    {"NUMERIC", Family::kDecimal, 0},
      {"DEC", Family::kDecimal, 0},        {"FIXED", Family::kDecimal, 0},
      {"REAL", Family::kReal, 0},          {"DOUBLE", Family::kReal, 0},
      {"FLOAT", Family::kReal, 0},         {"DATE", Family::kDate, 0},
      {"DATETIME", Family::kDateTime, 0},  {"TIMESTAMP", Family::kDateTime, 0},
      {"TIME", Family::kTime, 0},          {"TINYTEXT", Family::kTextWord, 0},
      {"TEXT", Family::kTextWord, 1},      {"CLOB", Family::kTextWord, 1},
      {"MEDIUMTEXT", Family::kTextWord, 2}, {"LONGTEXT", Family::kTextWord, 3},
      {"BINARY", Family::kBinary, 0},      {"VARBINARY", Family::kBinary, 0},
      {"TINYBLOB", Family::kBlobWord, 0},  {"BLOB", Family::kBlobWord, 1},
      {"MEDIUMBLOB", Family::kBlobWord, 2}, {"LONGBLOB", Family::kBlobWord, 3},
  };
  for (const Word& w : kWords) {
    if (first == w.word) {
      d.family = w.family;
      d.rank = w.rank;
      break;
    }
  }
  if (has("BIG") && has("INT")) d.family = Family::kInteger, d.rank = 4;  // UNSIGNED BIG INT
  // MySQL reads a bare DECIMAL as DECIMAL(10,0), which would round fractions away, so the family
  // without a precision is taken instead. This must come before the clamp, which would turn a
  // length of 0 into 1.
  if (d.family == Family::kDecimal && d.length <= 0) d.family = Family::kNumeric;
  if (d.family == Family::kDecimal) {
    // Brings the type within MySQL's limits: DECIMAL(70,40) becomes 65 and 30, DECIMAL(5,9)
    // becomes 5 and 5.
    d.length = std::clamp(d.length, 1, 65);
    d.scale = std::clamp(d.scale, 0, std::min(30, d.length));
  }
  if (d.family == Family::kNone && !d.text.empty()) {
    // The whole text is passed, not the first word, so LONG VARCHAR is recognised as a text by its
    // second word.
    switch (AffinityOf(d.text)) {
      case ZelAffinity::kInteger:
        d.family = Family::kInteger;
        d.rank = 4;
        break;
      case ZelAffinity::kText:
        d.family = Family::kChar;
        break;
      case ZelAffinity::kBlob:
        d.family = Family::kBlobWord;
        d.rank = 1;
        break;
      case ZelAffinity::kReal:
        d.family = Family::kReal;
        break;
      case ZelAffinity::kNumeric:
        d.family = Family::kOther;
        break;
    }
  }
  return d;
}

struct IntegerType {
  const char* word;
  int64_t min;
  int64_t max;  // of the unsigned form: capped at int64's, which is all SQLite holds
  int64_t unsigned_max;
};
// Indexed by rank. Each row's ranges contain those of the row before, so a search for a fitting
// type can climb from any rank and ends at BIGINT.
const IntegerType kIntegers[] = {
    {"TINYINT", -128, 127, 255},
    {"SMALLINT", -32768, 32767, 65535},
    {"MEDIUMINT", -8388608, 8388607, 16777215},
    {"INT", INT32_MIN, INT32_MAX, 4294967295LL},
    {"BIGINT", INT64_MIN, INT64_MAX, INT64_MAX},
};

// Tells whether the whole range from `min` to `max` fits the type of this rank: 200 fits TINYINT
// UNSIGNED, which goes to 255, but not TINYINT, which ends at 127. `rank` is not checked and must
// be 0 to 4.
bool FitsInteger(int rank, bool is_unsigned, int64_t min, int64_t max) {
  const IntegerType& t = kIntegers[rank];
  return is_unsigned ? (min >= 0 && max <= t.unsigned_max) : (min >= t.min && max <= t.max);
}

// Finds the rank for a word of kIntegers. BOOL counts as TINYINT, whose synonym it is in MySQL. -1
// marks a word that is not an integer type here, YEAR included, and must not be used as an index
// into kIntegers.
int IntegerRank(const std::string& word) {
  for (int r = 0; r < 5; ++r) {
    if (word == kIntegers[r].word) return r;
  }
  return word == "BOOL" ? 0 : -1;
}

bool IsTextOrBlobWord(const std::string& word) {
  return word == "TINYTEXT" || word == "TEXT" || word == "MEDIUMTEXT" || word == "LONGTEXT" ||
         word == "TINYBLOB" || word == "BLOB" || word == "MEDIUMBLOB" || word == "LONGBLOB";
}

// Picks the smallest word that holds `bytes`, but none below `min_rank`: 70000 bytes give rank 2,
// MEDIUMTEXT. Slots 0 and 1 hold the same word, so a TINYTEXT or TINYBLOB column is written one
// size up.
const char* TextWordForBytes(size_t bytes, int min_rank, bool binary) {
  static const char* kText[] = {"TEXT", "TEXT", "MEDIUMTEXT", "LONGTEXT"};
  static const char* kBlob[] = {"BLOB", "BLOB", "MEDIUMBLOB", "LONGBLOB"};
  int rank = bytes <= 65535 ? 1 : bytes <= 16777215 ? 2 : 3;
  rank = std::max(rank, min_rank);
  return binary ? kBlob[rank] : kText[rank];
}

// Building one column's mapping.
class ColumnMapper {
 public:
  ColumnMapper(const ZelSourceTable& table, size_t index, const ZelColumnScan& scan,
               ZelKeyUse key_use, const ZelMappingOptions& options)
      : table_(table), column_(table.columns[index]), scan_(scan), options_(options),
        declared_(ParseDeclared(column_.declared_type)),
        bytes_per_char_(BytesPerCharacter(options.charset)),
        rowid_alias_(table.rowid_alias == static_cast<int>(index)) {
    m_.key_use = key_use;
    where_ = "The column " + Quoted(column_.name) + " of the table " + Quoted(table_.name);
  }

  // To be called once, as it moves the result out. The tests go from blobs over texts and reals to
  // integers, so each branch can count on the classes tested before it being absent, and a single
  // blob among numbers makes the column binary. Nullability goes first because MapRowidAlias
  // overrides it. The value checks and the default come after the type because they read the kind,
  // word and length chosen there.
  ZelMappedColumn Map() {
    std::string name_error = CheckMySQLName(column_.name, "column", table_.name);
    if (!name_error.empty()) m_.errors.push_back(name_error);
    MapNullability();
    if (rowid_alias_) {
      MapRowidAlias();
    } else if (scan_.blobs > 0) {
      MapBinary();
    } else if (scan_.texts > 0) {
      if (!MapDate()) MapText(false);
    } else if (scan_.reals > 0) {
      MapReal();
    } else if (scan_.integers > 0) {
      MapInteger();
    } else {
      MapWithoutValues();
    }
    CheckValues();
    MapDefault();
    m_.value_bytes = NeededBytes();
    return std::move(m_);
  }

 private:
  bool Keyed() const { return m_.key_use != ZelKeyUse::kNone; }
  // A refused primary key keeps the use kPrimary and still counts as unique, since it is written
  // as a UNIQUE index.
  bool Unique() const {
    return m_.key_use == ZelKeyUse::kUnique || m_.key_use == ZelKeyUse::kPrimary;
  }
  void Warn(const std::string& sentence) { m_.warnings.push_back(sentence); }
  // Leaves the modifiers and the index prefix alone; where a column needs them, they are set
  // separately.
  void Set(const std::string& word, int length, int scale, ZelTargetKind kind) {
    m_.type_word = word;
    m_.length = length;
    m_.scale = scale;
    m_.kind = kind;
  }

  void MapNullability() {
    // A primary key column counts as NOT NULL even when it is not declared so, since SQLite lets
    // NULL into many such keys and MySQL into none. NULLs found in the values override both rules:
    // the column becomes nullable, with a warning, so that its rows can still be loaded.
    m_.nullable = !column_.not_null && m_.key_use != ZelKeyUse::kPrimary;
    if (scan_.nulls == 0 || m_.nullable) return;
    if (m_.key_use == ZelKeyUse::kPrimary && !rowid_alias_) {
      m_.primary_key_refused = true;
      Warn(where_ + " holds NULL in the primary key, which MySQL does not allow; the key is "
                    "written as a UNIQUE index.");
    } else {
      Warn(where_ + " is declared NOT NULL but holds NULL; it is written as nullable.");
    }
    m_.nullable = true;
  }

  void MapRowidAlias() {
    // A rowid alias holds 64-bit keys, so BIGINT is taken without a look at the declared type or
    // at the range of the values.
    Set("BIGINT", 0, 0, ZelTargetKind::kNumber);
    m_.nullable = false;
    if (scan_.has_zero_integer) {
      Warn(where_ + " holds the key value 0, which MySQL's AUTO_INCREMENT would replace by a new "
                    "number; it is written without AUTO_INCREMENT.");
    } else {
      m_.auto_increment = true;
    }
  }

  // Integers only (and NULL).
  void MapInteger() {
    int64_t min = scan_.min_integer, max = scan_.max_integer;
    switch (declared_.family) {
      case Family::kDecimal:
        // The result can be ignored here: an int64 has at most 19 digits, which with a scale of at
        // most 30 makes 49, so widening stays within the 65 digits of DECIMAL.
        MapDecimal(declared_.length, declared_.scale);
        return;
      case Family::kDate:
      case Family::kDateTime:
      case Family::kTime:
        Warn(where_ + " is declared " + column_.declared_type +
             " but holds numbers, not dates; it is written as BIGINT.");
        Set("BIGINT", 0, 0, ZelTargetKind::kNumber);
        return;
      case Family::kYear:
        // 1901 to 2155 is the range that YEAR is used for. One value outside it sends the column
        // on to the integer search below, which starts at SMALLINT for a YEAR.
        if (min >= 1901 && max <= 2155) {
          Set("YEAR", 0, 0, ZelTargetKind::kNumber);
          return;
        }
        break;
      default:
        break;
    }
    // Families that name no integer type, such as kNumeric or kNone, keep the BIGINT set here, and
    // no warning follows for them.
    int rank = 4;
    bool is_unsigned = false;
    if (declared_.family == Family::kInteger) {
      rank = declared_.rank;
      is_unsigned = declared_.is_unsigned;
    } else if (declared_.family == Family::kBool || declared_.family == Family::kYear) {
      rank = declared_.family == Family::kBool ? 0 : 1;
    }
    if (is_unsigned && min < 0) {
      Warn(where_ + " is declared " + column_.declared_type +
           " but holds negative numbers; it is written without UNSIGNED.");
      is_unsigned = false;
    }
    // Climbs to the first type that holds the range: an INT column with the value 3000000000 fails
    // at rank 3, whose maximum is 2147483647, and ends at BIGINT. Rank 4 needs no test, as it
    // holds any int64, and UNSIGNED is already given up if there are negative numbers.
    int fit = rank;
    while (fit < 4 && !FitsInteger(fit, is_unsigned, min, max)) ++fit;
    std::string word = kIntegers[fit].word;
    if (fit == rank && declared_.family == Family::kBool) word = "BOOL";
    Set(word, 0, 0, ZelTargetKind::kNumber);
    if (is_unsigned) m_.modifiers = "UNSIGNED";
    bool declared_integer = declared_.family == Family::kInteger ||
                            declared_.family == Family::kBool || declared_.family == Family::kYear;
    // A YEAR column that gets this far has values outside the YEAR range, so it is warned about
    // even when SMALLINT, where its search starts, fits.
    if (declared_integer && (fit != rank || declared_.family == Family::kYear)) {
      Warn(where_ + " is declared " + column_.declared_type + " but holds numbers from " +
           std::to_string(min) + " to " + std::to_string(max) + "; it is written as " +
           m_.TypeText() + ".");
    }
  }

  // DECIMAL(p,s) when all numbers fit, else widened; false when even DECIMAL(65,30) is too small.
  bool MapDecimal(int precision, int scale) {
    int before = scan_.max_integer_digits, after = scan_.max_fraction_digits;
    if (before <= precision - scale && after <= scale) {
      Set("DECIMAL", precision, scale, ZelTargetKind::kDecimal);
      return true;
    }
    // Each side of the point is widened on its own, so that neither loses digits. DECIMAL(10,2)
    // has 8 places before the point; values with 8 digits before it and 3 after give the scale 3
    // and the precision 8 + 3, which is DECIMAL(11,3).
    int new_scale = std::max(scale, after);
    int new_precision = std::max(precision - scale, before) + new_scale;
    // Leaves before anything is set or warned about, so the caller is free to choose another type.
    if (new_scale > 30 || new_precision > 65) return false;
    Set("DECIMAL", new_precision, new_scale, ZelTargetKind::kDecimal);
    Warn(where_ + " is declared " + column_.declared_type + " but holds numbers with up to " +
         std::to_string(before) + " digits before and " + std::to_string(after) +
         " after the point; it is written as " + m_.TypeText() + ".");
    return true;
  }

  // Reals, maybe with integers.
  void MapReal() {
    // Beyond 2^53 a DOUBLE skips integers: 9007199254740993 would come back as 9007199254740992.
    // The scan's smallest and largest integers are enough to tell, as the others lie between them.
    bool integers_exact = scan_.integers == 0 || (scan_.min_integer >= -kMaxExactInDouble &&
                                                  scan_.max_integer <= kMaxExactInDouble);
    if (declared_.family == Family::kDecimal) {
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
        Warn(where_ + " holds integers beyond 2^53, which a DOUBLE would change, beside reals; "
                      "it is written as " + m_.TypeText() + ".");
        return;
      }
    }
    // MapText has to run before the sentence is built, since TypeText reads the type that it sets.
    MapText(true);
    Warn(where_ + " holds integers and reals that no MySQL number type holds exactly; it is "
                  "written as " + m_.TypeText() + " with the numbers as texts.");
  }

  // Returns false for a column that is not declared as a date or time, which leaves it to MapText;
  // a declared one is settled here, as a text if need be. A date type is chosen when the non-null
  // values are texts of one shape without fractions of a second, so a single number or a text of
  // another shape turns the whole column into a text.
  bool MapDate() {
    Family f = declared_.family;
    if (f != Family::kDate && f != Family::kDateTime && f != Family::kTime) return false;
    if (scan_.texts == scan_.non_null()) {
      const int64_t texts = scan_.texts;
      // The shape of the values outranks the declared word: dates without times in a DATETIME
      // column give DATE here, and full timestamps in a DATE column give DATETIME below.
      if (f != Family::kTime && scan_.date_texts == texts) {
        Set("DATE", 0, 0, ZelTargetKind::kDateTime);
        if (f == Family::kDateTime) {
          Warn(where_ + " is declared " + column_.declared_type +
               " but holds dates without times; it is written as DATE.");
        }
        return true;
      }
      if (f != Family::kTime && scan_.datetime_texts == texts && scan_.max_datetime_fraction == 0) {
        Set("DATETIME", 0, 0, ZelTargetKind::kDateTime);
        return true;
      }
      if (f == Family::kTime && scan_.time_texts == texts && scan_.max_time_fraction == 0) {
        Set("TIME", 0, 0, ZelTargetKind::kDateTime);
        return true;
      }
    }
    MapText(false);
    Warn(where_ + " is declared " + column_.declared_type +
         " but not all its values are dates that MySQL keeps as they are written; it is written "
         "as " + m_.TypeText() + ".");
    return true;
  }

  // Characters the longest value needs as text, numbers included.
  size_t NeededChars() const {
    // Numbers beside texts are counted at the longest text a number can have, not at their own
    // length: a column with the text 'ab' and one integer needs 20 characters.
    size_t chars = scan_.max_text_chars;
    if (scan_.integers) chars = std::max<size_t>(chars, kIntegerTextChars);
    if (scan_.reals) chars = std::max<size_t>(chars, kRealTextChars);
    return chars;
  }
  // The same measure in bytes, blobs included. Map also stores it in value_bytes, from which
  // ReconcileForeignKeyTypes sizes a text key that has to become VARBINARY.
  size_t NeededBytes() const {
    size_t bytes = std::max(scan_.max_blob_bytes, scan_.max_text_bytes);
    if (scan_.integers) bytes = std::max<size_t>(bytes, kIntegerTextChars);
    if (scan_.reals) bytes = std::max<size_t>(bytes, kRealTextChars);
    return bytes;
  }

  // Picks VARCHAR for keyed columns, for declared lengths and for numbers kept as texts, and
  // otherwise, or where VARCHAR would be too long, a TEXT word sized by the bytes. `numbers` says
  // that the values are numbers which no number type holds; a declared character length is then
  // ignored.
  void MapText(bool numbers) {
    if (Unique() && scan_.has_trailing_blank) {
      MapBinary();
      Warn(where_ + " holds texts that end with blanks in a unique key, where MySQL's text "
                    "comparison would ignore those blanks; it is written as " + m_.TypeText() + ".");
      return;
    }
    size_t needed = NeededChars();
    size_t declared_length =
        (declared_.family == Family::kChar && !numbers) ? static_cast<size_t>(declared_.length) : 0;
    m_.kind = ZelTargetKind::kText;
    if (Keyed()) {
      size_t length = std::max(declared_length, needed);
      // MySQL cannot index a TEXT column without a prefix, so a keyed text without a declared
      // length gets at least VARCHAR(255). At four bytes a character that is 1020 bytes, well
      // within the 3072 of an index part.
      if (declared_length == 0) length = std::max<size_t>(length, 255);
      if (length * bytes_per_char_ > kMaxVarBytes) {
        Set(TextWordForBytes(length * bytes_per_char_, 1, false), 0, 0, ZelTargetKind::kText);
      } else {
        Set("VARCHAR", static_cast<int>(length), 0, ZelTargetKind::kText);
      }
      if (length * bytes_per_char_ > kMaxKeyBytes) {
        // The prefix of a text counts characters, not bytes: 3072 / 4 gives 768 with utf8mb4.
        m_.index_prefix = kMaxKeyBytes / bytes_per_char_;
        Warn(where_ + " holds texts of up to " + std::to_string(needed) +
             " characters, more than an index can cover; its indexes cover the first " +
             std::to_string(m_.index_prefix) + " characters" +
             (Unique() ? ", and uniqueness is checked on those only." : "."));
      }
      // The binary character set is left out because it has no _bin collation and compares bytes
      // anyway.
      if (Unique() && !Upper(options_.charset).starts_with("BINARY")) {
        // SQLite compares texts by their bytes: a case-insensitive collation would reject
        // rows that SQLite's unique key holds.
        m_.modifiers = "COLLATE " + options_.charset + "_bin";
      }
      return;
    }
    if (declared_length > 0) {
      // A declared length is kept or widened, not cut: VARCHAR(10) with a text of 15 characters
      // becomes VARCHAR(15). Where the result would pass 65532 bytes, as VARCHAR(20000) does with
      // utf8mb4, the column falls through to a TEXT word.
      size_t length = std::max(declared_length, needed);
      if (length * bytes_per_char_ <= kMaxVarBytes) {
        Set("VARCHAR", static_cast<int>(length), 0, ZelTargetKind::kText);
        if (needed > declared_length) {
          Warn(where_ + " is declared " + column_.declared_type + " but holds texts of up to " +
               std::to_string(needed) + " characters; it is written as " + m_.TypeText() + ".");
        }
        return;
      }
    }
    if (numbers) {
      // With reals and no texts `needed` is 24, so the column becomes VARCHAR(24).
      Set("VARCHAR", static_cast<int>(needed), 0, ZelTargetKind::kText);
      return;
    }
    int min_rank = declared_.family == Family::kTextWord ? std::max(declared_.rank, 1) : 1;
    Set(TextWordForBytes(scan_.max_text_bytes, min_rank, false), 0, 0, ZelTargetKind::kText);
    int rank = m_.type_word == "TEXT" ? 1 : m_.type_word == "MEDIUMTEXT" ? 2 : 3;
    // Warns when a declared VARCHAR length was given up or when the word grew past the declared
    // one. TINYTEXT written as TEXT passes in silence, since its rank was raised to 1 beforehand.
    if (declared_length > 0 || (declared_.family == Family::kTextWord && rank > min_rank)) {
      Warn(where_ + " is declared " + column_.declared_type + " but holds texts of up to " +
           std::to_string(scan_.max_text_bytes) + " bytes; it is written as " + m_.type_word +
           ".");
    }
  }

  // Also reached from MapText, for unique texts that end with blanks, and from MapWithoutValues,
  // so a column without blobs is normal here. The test of scan_.blobs below keeps such columns
  // from being described as holding binary values.
  void MapBinary() {
    size_t needed = NeededBytes();
    size_t declared_length =
        declared_.family == Family::kBinary ? static_cast<size_t>(declared_.length) : 0;
    bool declared_binary =
        declared_.family == Family::kBinary || declared_.family == Family::kBlobWord ||
        declared_.family == Family::kNone || declared_.family == Family::kOther;
    if (scan_.blobs > 0 && !declared_binary) {
      Warn(where_ + " is declared " + column_.declared_type +
           " but holds binary values; it is written as a binary type.");
    }
    if (Keyed()) {
      // The same floor of 255 as for keyed texts, but counted in bytes, so the character set plays
      // no part.
      size_t length = std::max({declared_length, needed, size_t{1}});
      if (declared_length == 0) length = std::max<size_t>(length, 255);
      if (length > kMaxVarBytes) {
        Set(TextWordForBytes(length, 1, true), 0, 0, ZelTargetKind::kBinary);
      } else {
        Set("VARBINARY", static_cast<int>(length), 0, ZelTargetKind::kBinary);
      }
      if (length > kMaxKeyBytes) {
        m_.index_prefix = kMaxKeyBytes;
        Warn(where_ + " holds values of up to " + std::to_string(needed) +
             " bytes, more than an index can cover; its indexes cover the first " +
             std::to_string(kMaxKeyBytes) + " bytes" +
             (Unique() ? ", and uniqueness is checked on those only." : "."));
      }
      return;
    }
    // VARBINARY(16) with a value of 20 bytes becomes VARBINARY(20). A declared BINARY(n) is
    // written as VARBINARY too, since MySQL's BINARY would pad shorter values with zero bytes.
    if (declared_length > 0 && std::max(declared_length, needed) <= kMaxVarBytes) {
      Set("VARBINARY", static_cast<int>(std::max(declared_length, needed)), 0,
          ZelTargetKind::kBinary);
      return;
    }
    int min_rank = declared_.family == Family::kBlobWord ? declared_.rank : 1;
    Set(TextWordForBytes(needed, min_rank, true), 0, 0, ZelTargetKind::kBinary);
  }

  // An empty table or a column of NULLs only: the declared type decides.
  void MapWithoutValues() {
    switch (declared_.family) {
      case Family::kInteger:
      case Family::kBool:
        MapInteger();
        return;
      case Family::kYear:
        Set("YEAR", 0, 0, ZelTargetKind::kNumber);
        return;
      case Family::kDecimal:
        // ParseDeclared has already brought both numbers within MySQL's limits.
        Set("DECIMAL", declared_.length, declared_.scale, ZelTargetKind::kDecimal);
        return;
      case Family::kNumeric:
      case Family::kReal:
        Set("DOUBLE", 0, 0, ZelTargetKind::kNumber);
        return;
      case Family::kDate:
        Set("DATE", 0, 0, ZelTargetKind::kDateTime);
        return;
      case Family::kDateTime:
        Set("DATETIME", 0, 0, ZelTargetKind::kDateTime);
        return;
      case Family::kTime:
        Set("TIME", 0, 0, ZelTargetKind::kDateTime);
        return;
      case Family::kBinary:
      case Family::kBlobWord:
        MapBinary();
        return;
      case Family::kChar:
      case Family::kTextWord:
      case Family::kNone:
      case Family::kOther:
        MapText(false);
        return;
    }
  }

  void CheckValues() {
    if (scan_.has_non_finite_real()) {
      m_.errors.push_back(DescribeValueProblem(ZelValueProblem::kNonFiniteReal, table_.name,
                                               column_.name, scan_.first_non_finite_row));
    }
    // A binary column takes the bytes as they are, so the text checks are left out for it.
    // Non-finite reals are tested above this line because they are refused whatever the kind of
    // the column.
    if (m_.kind == ZelTargetKind::kBinary || scan_.texts == 0) return;
    if (!scan_.all_texts_valid_utf8()) {
      m_.errors.push_back(DescribeValueProblem(ZelValueProblem::kInvalidUtf8, table_.name,
                                               column_.name, scan_.first_invalid_utf8_row));
    }
    if (scan_.has_zero_character()) {
      m_.errors.push_back(DescribeValueProblem(ZelValueProblem::kZeroCharacter, table_.name,
                                               column_.name, scan_.first_zero_character_row));
    }
    std::string charset = Upper(options_.charset);
    char32_t limit = 0x7F;
    if (charset == "UTF8MB4" || charset == "UTF16" || charset == "UTF16LE" || charset == "UTF32") {
      limit = 0x10FFFF;
    } else if (charset == "UTF8" || charset == "UTF8MB3" || charset == "UCS2") {
      limit = 0xFFFF;
    }
    // The scan keeps the column's largest code point, so one comparison covers its texts: U+1F600
    // is within the 0x10FFFF of utf8mb4 but above the 0xFFFF of utf8mb3.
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
  enum class Literal { kNone, kNull, kInteger, kReal, kString, kBlob, kBool, kCurrentTimestamp,
                       kCurrentDate, kCurrentTime, kExpression };

  // Sorts a default by its form and puts the plain value of a boolean, string or number into
  // `value`; for the other kinds `value` is left as it was. A text such as 1 + 1, which the number
  // reader cannot take to its end, comes out as kExpression.
  static Literal ReadLiteral(const std::string& text, std::string* value) {
    std::string t = zel::ToUtf8(zel::Trim(zel::FromUtf8(text)));
    std::string upper = Upper(t);
    if (t.empty()) return Literal::kNone;
    if (upper == "NULL") return Literal::kNull;
    if (upper == "TRUE" || upper == "FALSE") {
      *value = upper == "TRUE" ? "1" : "0";
      return Literal::kBool;
    }
    if (upper == "CURRENT_TIMESTAMP") return Literal::kCurrentTimestamp;
    if (upper == "CURRENT_DATE") return Literal::kCurrentDate;
    if (upper == "CURRENT_TIME") return Literal::kCurrentTime;
    if ((t.front() == '\'' || t.front() == '"') && t.size() >= 2 && t.back() == t.front()) {
      std::string inner;
      for (size_t i = 1; i + 1 < t.size(); ++i) {
        inner += t[i];
        // A doubled quote stands for one, so 'it''s' gives it's. The bound on i + 2 keeps the
        // closing quote from being taken as the second of a pair.
        if (t[i] == t.front() && i + 2 < t.size() && t[i + 1] == t.front()) ++i;
      }
      *value = inner;
      return Literal::kString;
    }
    // The bytes are not decoded, because MapDefault drops a binary default whatever the column's
    // kind.
    if ((upper.front() == 'X') && t.size() >= 3 && t[1] == '\'') return Literal::kBlob;
    return ReadNumber(t, value);
  }

  // A number literal: its normalized text in `value`.
  static Literal ReadNumber(const std::string& t, std::string* value) {
    std::string s = t;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
      negative = s[0] == '-';
      s.erase(0, 1);
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      uint64_t number = 0;
      auto r = std::from_chars(s.data() + 2, s.data() + s.size(), number, 16);
      // A value of more than 64 bits, or a stray character as in 0x1G, makes the text no number.
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return Literal::kExpression;
      int64_t signed_number = static_cast<int64_t>(number);  // SQLite reads hex as 64 bits
      // Negated as unsigned, since the smallest int64 has no positive counterpart and a signed
      // negation would overflow. 0xFFFFFFFFFFFFFFFF is read as -1, and with a minus sign before it
      // gives 1.
      if (negative) signed_number = static_cast<int64_t>(0 - static_cast<uint64_t>(signed_number));
      *value = std::to_string(signed_number);
      return Literal::kInteger;
    }
    int64_t integer = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), integer);
    // from_chars stops at the first character it cannot use, so the end must be compared as well:
    // 1.5 stops after the 1 and goes on to the attempt as a real, as does an integer too large for
    // int64.
    if (r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty()) {
      *value = std::to_string(negative ? -integer : integer);
      return Literal::kInteger;
    }
    double real = 0;
    auto rr = std::from_chars(s.data(), s.data() + s.size(), real);
    // from_chars also takes words such as inf and nan, so the first character must be a digit or a
    // point.
    if (rr.ec == std::errc() && rr.ptr == s.data() + s.size() && !s.empty() &&
        (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.') && std::isfinite(real)) {
      *value = RealText(negative ? -real : real);
      return Literal::kReal;
    }
    return Literal::kExpression;
  }

  // Reads the default's text, so there must be one; MapDefault returns early when there is none.
  // As both return void, MapDefault can write `return Drop(...)`.
  void Drop(const std::string& reason) {
    Warn("The default " + *column_.default_text + " of the column " + Quoted(column_.name) +
         " of the table " + Quoted(table_.name) + " is dropped: " + reason + ".");
    m_.default_value = {};
  }

  // Needs the final type. What rules out a default for a whole sort of column is tested first; the
  // switch then holds the value against the column's type. A default that does not fit is dropped
  // with a warning rather than cut or rounded.
  void MapDefault() {
    m_.default_value = {};
    if (!column_.default_text) return;
    std::string value;
    Literal literal = ReadLiteral(*column_.default_text, &value);
    using Kind = ZelMappedDefault::Kind;
    if (literal == Literal::kNone) return;
    if (literal == Literal::kNull) {
      // A NULL default on a column that takes no NULL, or that counts by itself, is left out
      // without a warning.
      if (m_.nullable && !m_.auto_increment) m_.default_value.kind = Kind::kNull;
      return;
    }
    if (literal == Literal::kExpression) return Drop("it is an SQLite expression");
    if (m_.auto_increment) return Drop("MySQL takes no default on an AUTO_INCREMENT column");
    if (IsTextOrBlobWord(m_.type_word)) {
      return Drop("MySQL refuses a default on " + m_.type_word + " columns");
    }
    if (m_.kind == ZelTargetKind::kBinary) return Drop("defaults of binary columns are not carried");
    bool is_current = literal == Literal::kCurrentTimestamp || literal == Literal::kCurrentDate ||
                      literal == Literal::kCurrentTime;
    if (literal == Literal::kString && m_.kind != ZelTargetKind::kText) {
      // SQLite gives a quoted number in a numeric column its number.
      std::string number;
      // So '5' on an INT column goes on as the integer 5, while 'abc' stays a string and is
      // dropped below as not being a number.
      Literal inner = ReadNumber(value, &number);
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
        int rank = IntegerRank(m_.type_word);
        if (rank >= 0 || m_.type_word == "YEAR") {
          double real = 0;
          std::from_chars(value.data(), value.data() + value.size(), real);
          int64_t integer = 0;
          auto r = std::from_chars(value.data(), value.data() + value.size(), integer);
          bool whole = r.ec == std::errc() && r.ptr == value.data() + value.size();
          // RealText may have chosen the exponent form: 1e5 arrives as 1e+05, where the integer
          // parse stops after the 1. The real is whole, so 100000 is taken. The bound of 9.2e18
          // lies below int64's maximum of about 9.223e18 and so keeps the cast defined.
          if (!whole && literal == Literal::kReal && real == std::trunc(real) &&
              std::fabs(real) < 9.2e18) {
            integer = static_cast<int64_t>(real);
            whole = true;
          }
          bool fits = whole && (m_.type_word == "YEAR"
                                    ? (integer >= 1901 && integer <= 2155)
                                    : FitsInteger(rank, m_.modifiers == "UNSIGNED", integer, integer));
          if (!fits) return Drop("it does not fit the " + m_.TypeText() + " column");
          value = std::to_string(integer);
        } else if (m_.type_word == "DECIMAL") {
          double real = 0;
          std::from_chars(value.data(), value.data() + value.size(), real);
          // The positional form shows the digits that are to be counted: 1e-07 becomes 0.0000001
          // with seven places after the point, too many for DECIMAL(10,2).
          if (literal == Literal::kReal) value = RealTextFixed(real);
          ZelColumnScan digits;
          AddToScan(digits, ZelSourceValue{ZelStorageClass::kText, 0, 0, value}, 1);
          if (digits.max_integer_digits > m_.length - m_.scale || digits.max_fraction_digits > m_.scale) {
            return Drop("it does not fit the " + m_.TypeText() + " column");
          }
        }
        // On a DOUBLE column neither branch above applies, and the number is taken as it was read.
        m_.default_value = {Kind::kNumber, value};
        return;
      }
      case ZelTargetKind::kText: {
        if (is_current) return Drop("MySQL takes " + Upper(*column_.default_text) +
                                    " only as the default of a date and time column");
        if (literal == Literal::kReal) {
          return Drop("SQLite would store it as a text of its own making");
        }
        if (literal == Literal::kBlob) return Drop("it is binary");
        size_t chars = zel::FromUtf8(value).size();
        if (m_.type_word == "VARCHAR" && chars > static_cast<size_t>(m_.length)) {
          return Drop("it is longer than the column");
        }
        m_.default_value = {Kind::kText, value};
        return;
      }
      case ZelTargetKind::kDateTime: {
        if (literal == Literal::kCurrentTimestamp && m_.type_word == "DATETIME") {
          m_.default_value = {Kind::kCurrentTimestamp, "CURRENT_TIMESTAMP"};
          return;
        }
        if (is_current) {
          return Drop("MySQL takes " + Upper(*column_.default_text) + " on a " + m_.type_word +
                      " column only as an expression");
        }
        int fraction = 0;
        ZelDateShape shape = literal == Literal::kString ? DateShapeOf(value, &fraction)
                                                         : ZelDateShape::kNone;
        // The same rule as in MapDate: a fraction of a second is refused, since DATETIME and TIME
        // are written without fractional digits and would not keep it. A default that is not a
        // string has the shape kNone and fits none of the types.
        bool fits = fraction == 0 && ((shape == ZelDateShape::kDate && m_.type_word == "DATE") ||
                                      (shape == ZelDateShape::kDateTime && m_.type_word == "DATETIME") ||
                                      (shape == ZelDateShape::kTime && m_.type_word == "TIME"));
        if (!fits) return Drop("it is not a value of the " + m_.type_word + " column");
        m_.default_value = {Kind::kText, value};
        return;
      }
      case ZelTargetKind::kBinary:
        break;
    }
  }

  // References, so the arguments must outlive the mapper; MapColumn builds and uses it within one
  // expression. `declared_` is built from `column_` and so has to stay declared after it.
  const ZelSourceTable& table_;
  const ZelSourceColumn& column_;
  const ZelColumnScan& scan_;
  const ZelMappingOptions& options_;
  Declared declared_;
  int bytes_per_char_;
  bool rowid_alias_;
  std::string where_;
  ZelMappedColumn m_;
};

// Bytes of a column in MySQL's row-size count (VARCHAR and VARBINARY at their full length,
// TEXT and BLOB by their pointer).
size_t RowBytes(const ZelMappedColumn& column, int bytes_per_char) {
  const std::string& w = column.type_word;
  if (w == "VARCHAR" || w == "VARBINARY") {
    // VARCHAR(255) in utf8mb4 counts 1020 bytes and 2 more for its length, 1022 together; up to
    // 255 bytes a single length byte is enough.
    size_t bytes = static_cast<size_t>(column.length) * (w == "VARCHAR" ? bytes_per_char : 1);
    return bytes + (bytes > 255 ? 2 : 1);
  }
  if (IsTextOrBlobWord(w)) return 12;
  if (w == "DECIMAL") return static_cast<size_t>(column.length) / 2 + 1;
  if (w == "TINYINT" || w == "BOOL" || w == "YEAR") return 1;
  if (w == "SMALLINT") return 2;
  if (w == "MEDIUMINT" || w == "DATE" || w == "TIME") return 3;
  if (w == "INT") return 4;
  // BIGINT, DOUBLE and DATETIME end here.
  return 8;
}

}  // namespace

// The order of the tests is part of the rule: FLOATING POINT has both FLOA and INT in it and
// becomes kInteger, because INT is tested first. ParseDeclared falls back on this for names that
// its table lacks.
ZelAffinity AffinityOf(std::string_view declared_type) {
  std::string upper = Upper(declared_type);
  auto has = [&](const char* part) { return upper.find(part) != std::string::npos; };
  if (has("INT")) return ZelAffinity::kInteger;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return ZelAffinity::kText;
  if (has("BLOB") || upper.empty()) return ZelAffinity::kBlob;
  if (has("REAL") || has("FLOA") || has("DOUB")) return ZelAffinity::kReal;
  return ZelAffinity::kNumeric;
}

// Gives the strongest use of the column. The std::max calls rely on the enumerators rising from
// kNone over kIndex to kUnique.
ZelKeyUse KeyUseOf(const ZelSourceTable& table, size_t column) {
  const ZelSourceColumn& c = table.columns[column];
  if (c.primary_key_position > 0) return ZelKeyUse::kPrimary;
  ZelKeyUse use = ZelKeyUse::kNone;
  for (const auto& index : table.indexes) {
    if (std::find(index.columns.begin(), index.columns.end(), c.name) == index.columns.end()) {
      continue;
    }
    // A partial unique index binds just the rows that its condition picks, and one with
    // expressions does not make the plain column values unique, so both count as ordinary indexes.
    bool unique = index.unique && !index.partial && !index.has_expressions;
    use = std::max(use, unique ? ZelKeyUse::kUnique : ZelKeyUse::kIndex);
  }
  for (const auto& key : table.foreign_keys) {
    // InnoDB needs an index over the columns of a foreign key, so they count as indexed even where
    // SQLite has no index on them.
    if (std::find(key.columns.begin(), key.columns.end(), c.name) != key.columns.end()) {
      use = std::max(use, ZelKeyUse::kIndex);
    }
  }
  return use;
}

// The most bytes that one character can take, from which VARCHAR and index limits are reckoned. A
// set not listed here, utf8mb4 among them, is counted at 4, the widest.
int BytesPerCharacter(std::string_view charset) {
  std::string c = Upper(charset);
  if (c == "UTF8" || c == "UTF8MB3") return 3;
  if (c == "UCS2") return 2;
  if (c == "LATIN1" || c == "ASCII" || c == "BINARY" || c == "LATIN2" || c == "CP1250" ||
      c == "CP1251" || c == "CP1256" || c == "CP1257" || c == "GREEK" || c == "HEBREW" ||
      c == "KOI8R" || c == "KOI8U" || c == "ARMSCII8" || c == "SWE7" || c == "DEC8" ||
      c == "HP8" || c == "LATIN5" || c == "LATIN7" || c == "CP850" || c == "CP852" ||
      c == "CP866" || c == "KEYBCS2" || c == "MACCE" || c == "MACROMAN" || c == "TIS620" ||
      c == "GEOSTD8") {
    return 1;
  }
  return 4;
}

std::string ZelMappedColumn::TypeText() const {
  std::string text = type_word;
  if (type_word == "DECIMAL") {
    text += "(" + std::to_string(length) + "," + std::to_string(scale) + ")";
  } else if (length > 0) {
    // A length of 0 means that the type is written without one, as BIGINT and TEXT are.
    text += "(" + std::to_string(length) + ")";
  }
  if (!modifiers.empty()) text += " " + modifiers;
  return text;
}

ZelMappedColumn MapColumn(const ZelSourceTable& table, size_t column, const ZelColumnScan& scan,
                          ZelKeyUse key_use, const ZelMappingOptions& options) {
  return ColumnMapper(table, column, scan, key_use, options).Map();
}

// `scans` must hold an entry for each column, in the order of the table's columns, as both are
// read with the same index.
std::vector<ZelMappedColumn> MapTable(const ZelSourceTable& table,
                                      const std::vector<ZelColumnScan>& scans,
                                      const ZelMappingOptions& options) {
  std::vector<ZelMappedColumn> columns;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    columns.push_back(MapColumn(table, i, scans[i], KeyUseOf(table, i), options));
  }
  const int bytes_per_char = BytesPerCharacter(options.charset);
  // Null flags take a bit each.
  size_t total = (columns.size() + 7) / 8;
  for (const auto& c : columns) total += RowBytes(c, bytes_per_char);
  // Each round turns one candidate into TEXT or BLOB, so the candidates run out and the loop ends.
  // Two VARCHAR(10000) in utf8mb4 count 40002 bytes each, 80005 with the null flags; turning the
  // first into TEXT at 12 bytes leaves 40015.
  while (total > kMaxRowBytes) {
    ZelMappedColumn* widest = nullptr;
    size_t widest_index = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
      auto& c = columns[i];
      // Keyed columns keep their type, because an index over TEXT or BLOB would need a prefix.
      if (c.key_use != ZelKeyUse::kNone) continue;
      if (c.type_word != "VARCHAR" && c.type_word != "VARBINARY") continue;
      if (!widest || RowBytes(c, bytes_per_char) > RowBytes(*widest, bytes_per_char)) {
        widest = &c;
        widest_index = i;
      }
    }
    if (!widest) break;  // only key columns are left: MySQL will say what it refuses
    // Taken off before the type word changes, while RowBytes still gives the old size.
    total -= RowBytes(*widest, bytes_per_char);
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
    // A NULL default stays, since MySQL accepts that on TEXT and BLOB columns.
    if (widest->default_value.kind == Kind::kText || widest->default_value.kind == Kind::kNumber) {
      widest->warnings.push_back("The default of the column " +
                                 Quoted(table.columns[widest_index].name) + " of the table " +
                                 Quoted(table.name) + " is dropped: MySQL refuses a default on " +
                                 widest->type_word + " columns.");
      widest->default_value = {};
    }
  }
  return columns;
}

// Reads the action without regard to case. An action that InnoDB would refuse, or an unknown one,
// becomes NO ACTION with a sentence in `warnings`; `what` is the subject that opens the sentence.
ForeignActions MapForeignAction(std::string_view sqlite_word, std::string_view what,
                                  bool columns_nullable, bool defaults_null,
                                  std::vector<std::string>& warnings) {
  std::string word = Upper(sqlite_word);
  if (word == "" || word == "NO ACTION") return faNoAction;
  if (word == "RESTRICT") return faRestrict;
  if (word == "CASCADE") return faCascade;
  if (word == "SET NULL") {
    if (columns_nullable) return faSetNull;
    warnings.push_back(std::string(what) + " has the action SET NULL on columns that do not take "
                                           "NULL, which MySQL refuses; it is written as NO ACTION.");
    return faNoAction;
  }
  if (word == "SET DEFAULT") {
    // When the default of the columns is NULL, SET DEFAULT has the effect of SET NULL, which
    // InnoDB does carry out.
    if (columns_nullable && defaults_null) return faSetNull;
    warnings.push_back(std::string(what) + " has the action SET DEFAULT, which InnoDB refuses; it "
                                           "is written as NO ACTION.");
    return faNoAction;
  }
  warnings.push_back(std::string(what) + " has the unknown action " + std::string(sqlite_word) +
                     "; it is written as NO ACTION.");
  return faNoAction;
}

// Brings the two columns to types that a MySQL foreign key can join, by widening rather than
// narrowing. kIncompatible is returned before anything is written, so both columns then stand as
// they were. After kChanged a type text read earlier may be out of date.
ZelReconcile ReconcileForeignKeyTypes(ZelMappedColumn& referenced, ZelMappedColumn& referencing) {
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
      // INT UNSIGNED with INT gives max(3, 3 + 1), which is BIGINT; TINYINT UNSIGNED with INT
      // stays INT. BIGINT UNSIGNED is held at rank 4, where a signed BIGINT still takes the
      // values, as SQLite stores no integer above int64's maximum.
      rank = std::min(4, std::max(signed_rank, unsigned_rank + 1));
      is_unsigned = false;
    }
    std::string word = kIntegers[rank].word;
    std::string modifiers = is_unsigned ? "UNSIGNED" : "";
    bool changed = false;
    for (ZelMappedColumn* c : {&a, &b}) {
      // kIntegers has no BOOL, so BOOL is rewritten as TINYINT: a first call on two BOOL columns
      // gives kChanged, a second one kUnchanged.
      if (c->type_word != word || c->modifiers != modifiers) {
        c->type_word = word;
        c->modifiers = modifiers;
        changed = true;
      }
    }
    return changed ? ZelReconcile::kChanged : ZelReconcile::kUnchanged;
  }
  if (a.type_word == "DECIMAL" && b.type_word == "DECIMAL") {
    // Each side of the point gets the larger need of the two: DECIMAL(10,2) and DECIMAL(8,4) have
    // 8 and 4 places before it, so both become DECIMAL(12,4).
    int scale = std::max(a.scale, b.scale);
    int precision = std::max(a.length - a.scale, b.length - b.scale) + scale;
    if (precision > 65) return ZelReconcile::kIncompatible;
    bool changed = a.length != precision || b.length != precision || a.scale != scale ||
                   b.scale != scale;
    a.length = b.length = precision;
    a.scale = b.scale = scale;
    return changed ? ZelReconcile::kChanged : ZelReconcile::kUnchanged;
  }
  bool binary_a = a.type_word == "VARBINARY", binary_b = b.type_word == "VARBINARY";
  if (binary_a != binary_b && (binary_a ? b.type_word : a.type_word) == "VARCHAR") {
    // A text key written as VARBINARY (its values end in blanks, which MySQL's text comparison
    // ignores): the text side takes its bytes into VARBINARY too.
    size_t length = std::max<size_t>(
        {binary_a ? static_cast<size_t>(a.length) : a.value_bytes,
         binary_b ? static_cast<size_t>(b.length) : b.value_bytes, size_t{1}});
    // The text side was measured by value_bytes, since the length of a VARCHAR counts characters.
    // Beyond 3072 bytes an index could cover just a prefix, which a foreign key cannot use.
    if (length > static_cast<size_t>(kMaxKeyBytes)) return ZelReconcile::kIncompatible;
    for (ZelMappedColumn* c : {&a, &b}) {
      if (c->kind != ZelTargetKind::kBinary &&
          c->default_value.kind == ZelMappedDefault::Kind::kText) {
        // The column is about to become binary, and defaults of binary columns are not carried,
        // the same rule as in MapDefault.
        c->default_value = {};
      }
      c->type_word = "VARBINARY";
      c->length = static_cast<int>(length);
      c->modifiers.clear();
      c->kind = ZelTargetKind::kBinary;
    }
    return ZelReconcile::kChanged;
  }
  if (a.type_word != b.type_word) return ZelReconcile::kIncompatible;
  // Equal words are not enough for these: an index on TEXT or BLOB covers a prefix, and InnoDB
  // builds no foreign key on that.
  if (IsTextOrBlobWord(a.type_word)) return ZelReconcile::kIncompatible;
  if (a.type_word == "VARCHAR" && a.modifiers != b.modifiers) {
    // The collations must agree: the binary one of a unique key wins.
    std::string modifiers = a.modifiers.empty() ? b.modifiers : a.modifiers;
    a.modifiers = b.modifiers = modifiers;
    return ZelReconcile::kChanged;
  }
  // Also the answer for two VARCHAR columns of different lengths, which MySQL lets a foreign key
  // join.
  return ZelReconcile::kUnchanged;
}

// Returns a sentence on the first problem found, or an empty text when there is none. The order
// matters: an empty name is turned away before back() is called on it, and invalid UTF-8 before
// the conversion.
std::string CheckMySQLName(std::string_view name, std::string_view kind, std::string_view owner) {
  std::string subject = "The " + std::string(kind) + " " + Quoted(name) +
                        (owner.empty() ? "" : " of the table " + Quoted(owner));
  if (name.empty()) {
    return "A " + std::string(kind) + (owner.empty() ? "" : " of the table " + Quoted(owner)) +
           " has an empty name, which MySQL does not take.";
  }
  if (!zel::IsValidUtf8(name)) return subject + " has a name that is not valid UTF-8.";
  ZelString wide = zel::FromUtf8(name);
  for (char16_t c : wide) {
    if (c == 0) return subject + " has a zero character in its name, which MySQL does not take.";
    if (c >= 0xD800 && c <= 0xDFFF) {
      return subject + " has a character beyond U+FFFF in its name, which MySQL does not take.";
    }
  }
  // Surrogates were refused above, so each UTF-16 unit is one character here and size() counts
  // characters.
  if (wide.size() > 64) return subject + " has a name longer than MySQL's 64 characters.";
  if (wide.back() == u' ') return subject + " has a name ending with a blank, which MySQL does not take.";
  return {};
}
