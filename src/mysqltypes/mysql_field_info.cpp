/*
 * Holds one MySQL column as separate parts (type, length, scale, values, modifiers, extra words,
 * nullability, default) and converts between them and MySQL's type text. UNSIGNED and
 * AUTO_INCREMENT are not flags but words searched for in the modifier and extra texts. The column
 * type steers the rest: it decides which parts the getters report and how a default text is
 * normalised, so the type has to be set before the default. The validity check also looks at the
 * owning table, its indexes and its database when those links exist.
 */
#include "mysqltypes/mysql_field_info.h"

#include <charconv>
#include <string>
#include <string_view>

#include "model/database_info.h"
#include "model/date_time_text.h"
#include "model/index_info.h"
#include "model/table_info.h"
#include "mysqltypes/mysql_type_text.h"

namespace {

// Counted in UTF-16 units, so a character outside the basic plane uses two of the 64.
constexpr size_t kMaxNameLength = 64;

// True when the text does not read as a number other than 0 (a text that is no number at
// all reads as 0). Read without regard to the process locale.
bool ReadsAsZero(const ZelString& text) {
  std::string ascii = zel::ToAscii(zel::TrimLeft(text));
  const char* begin = ascii.data();
  const char* end = begin + ascii.size();
  // from_chars does not accept a leading plus; without this step "+5" would count as no number and
  // so as 0.
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  std::from_chars_result result = std::from_chars(begin, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large a number is not 0; too small a one (a negative exponent) is.
    std::string_view number(begin, static_cast<size_t>(result.ptr - begin));
    // from_chars leaves the value untouched when out of range, so the exponent's sign has to
    // decide: "1e-999" is 0, "1e999" is not.
    size_t exponent = number.find_first_of("eE");
    return exponent != std::string_view::npos && exponent + 1 < number.size() &&
           number[exponent + 1] == '-';
  }
  if (result.ec != std::errc()) return true;
  return value == 0;
}

// Two decimal digits at least.
ZelString TwoDigits(int64_t value) {
  // Only pads, never cuts: 7 gives "07", 838 stays "838".
  ZelString digits = zel::ToText(value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), u'0');
  return digits;
}

// Reads a plain time "[-]h:mm[:ss][.fraction]" (hours may exceed 23, as MySQL's TIME
// allows, and so does a sign); false for any other text.
bool ReadPlainTime(const ZelString& text, bool& negative, int64_t& hours, int64_t& minutes,
                   int64_t& seconds) {
  size_t pos = 0;
  negative = !text.empty() && text[0] == u'-';
  if (negative) ++pos;
  int64_t parts[3] = {0, 0, 0};
  int count = 0;
  while (true) {
    size_t start = pos;
    int64_t value = 0;
    // The limit of nine digits keeps the value far from overflow; a tenth digit is neither a colon
    // nor the end of the text, so the text is refused further down.
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9' && pos - start < 9) {
      value = value * 10 + (text[pos] - u'0');
      ++pos;
    }
    // Each group needs a digit, and groups after the hours have at most two: "12:" and "12:345"
    // fail, "838:59:59" passes.
    if (pos == start || (count > 0 && pos - start > 2)) return false;
    parts[count++] = value;
    if (count == 3 || pos >= text.size() || text[pos] != u':') break;
    ++pos;
  }
  // A lone number such as "1230" has no colon and is left to the caller's other reading.
  if (count < 2) return false;
  // A fraction is accepted only after seconds and is dropped, so "12:30:45.5" yields 12, 30 and
  // 45.
  if (count == 3 && pos < text.size() && text[pos] == u'.') {
    ++pos;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') ++pos;
  }
  if (pos != text.size()) return false;
  hours = parts[0];
  minutes = parts[1];
  seconds = parts[2];
  return true;
}

// Puts `word` into the blank-separated `words` (appended at the end) or takes every
// occurrence out with the blank beside it; a text that already is as asked stays unchanged.
void SetWord(ZelString& words, const ZelString& word, int present) {
  if (words.find(word) != ZelString::npos) {
    if (present) return;
    // The order matters: the word goes together with a blank first, and alone only when nothing
    // else is left beside it. "UNSIGNED ZEROFILL" and "ZEROFILL UNSIGNED" both become "ZEROFILL"
    // with no stray blank.
    words = zel::ReplaceAll(words, word + u" ", u"");
    words = zel::ReplaceAll(words, u" " + word, u"");
    words = zel::ReplaceAll(words, word, u"");
  } else if (present) {
    words += words.empty() ? word : u" " + word;
  }
}

}  // namespace

// The default variant exists from construction on, and a NULL default is a null variant, not a
// null pointer; the copying, comparing and checking code dereferences it without a test.
CZelMySQLPHPFieldInfo::CZelMySQLPHPFieldInfo() : default_(std::make_unique<CZelVariant>()) {}

CZelMySQLPHPFieldInfo::CZelMySQLPHPFieldInfo(const CZelMySQLPHPFieldInfo& other, int only_selected)
    : CZelFieldInfo(other, only_selected),
      sql_type_(other.sql_type_),
      sql_type_modifiers_(other.sql_type_modifiers_),
      sql_type_values_(other.sql_type_values_),
      sql_type_extra_(other.sql_type_extra_),
      src_type_string_(other.src_type_string_),
      sql_length_(other.sql_length_),
      sql_scale_(other.sql_scale_),
      nullable_(other.nullable_),
      default_(std::make_unique<CZelVariant>(*other.default_)) {}

CZelMySQLPHPFieldInfo::CZelMySQLPHPFieldInfo(const ZelString& name, const ZelString& type_text,
                                             const ZelString& extra, const ZelString& default_text,
                                             int nullable)
    : CZelMySQLPHPFieldInfo() {
  SetName(name);
  // The extra words and the nullability must be in place before the type is parsed, because
  // ParseTypeString records the source type text, which includes both.
  sql_type_extra_ = zel::ToUpper(extra);
  nullable_ = nullable;
  ParseTypeString(type_text);
  // Needs the type parsed above, since the conversion depends on it.
  SetDefault(default_text, ZelString());
  // ParseTypeString returns before recording the source name and type when the type text is empty,
  // so both are set here for that case too. GetName is used because SetName may have trimmed or
  // cut the name.
  SetSrcName(GetName());
  src_type_string_ = GetSQLTypeString();
}

// The default is assigned into the variant already held, so a pointer obtained from GetDefault
// stays valid. The table link is taken over from the other field as well.
CZelMySQLPHPFieldInfo& CZelMySQLPHPFieldInfo::operator=(const CZelMySQLPHPFieldInfo& other) {
  if (this == &other) return *this;
  CZelObjectInfo::operator=(other);
  SetTableInfo(other.GetTableInfo());
  sql_type_ = other.sql_type_;
  sql_type_modifiers_ = other.sql_type_modifiers_;
  sql_type_values_ = other.sql_type_values_;
  sql_type_extra_ = other.sql_type_extra_;
  src_type_string_ = other.src_type_string_;
  sql_length_ = other.sql_length_;
  sql_scale_ = other.sql_scale_;
  nullable_ = other.nullable_;
  *default_ = *other.default_;
  return *this;
}

CZelMySQLPHPFieldInfo::~CZelMySQLPHPFieldInfo() = default;

void CZelMySQLPHPFieldInfo::SetName(const ZelString& name) {
  ZelString cut = zel::Trim(name);
  if (cut.size() > kMaxNameLength) {
    size_t length = kMaxNameLength;
    // Keep a surrogate pair whole: a high surrogate as last unit would be left alone.
    if (cut[length - 1] >= 0xD800 && cut[length - 1] <= 0xDBFF) --length;
    cut.resize(length);
  }
  CZelFieldInfo::SetName(cut);
}

DBTypes CZelMySQLPHPFieldInfo::GetDBType() const { return kDBTypeMySQLPHP; }

// The first failing check decides, from name length to the stored verdict. Without a table the
// symbol, key and default checks are skipped, and without a database only the symbol check is.
ZelTypeErrors CZelMySQLPHPFieldInfo::GetCorrect() const {
  const ZelString name = GetName();
  if (name.size() > kMaxNameLength) return teNameTooLong;
  if (const CZelTableInfo* table = GetTableInfo()) {
    const CZelDatabaseInfo* database = table->GetDatabaseInfo();
    if (database != nullptr && zel::ContainsAnyOf(name, database->GetGarbageSymbols())) {
      return teInvalidSymbols;
    }
    // MySQL requires an AUTO_INCREMENT column to be part of a key. This matters only when the
    // structure is copied, and an unselected index does not count.
    if (table->GetCopyStructure() && GetAutoIncrement()) {
      bool keyed = false;
      for (const auto& index : table->Indexes) {
        if (index->GetSelected() && index->GetFieldByName(name) != nullptr) {
          keyed = true;
          break;
        }
      }
      if (!keyed) return teAutoIncrementNotKey;
    }
    // A column left out of the copy gets no value for the inserted rows, so in a table that is not
    // overwritten it must allow NULL or have a default.
    if (!table->GetOverwriteTable() && table->GetSelected() && !GetNULLable() && !GetSelected() &&
        default_->IsNull()) {
      return teNotNullWithoutDefault;
    }
  }
  ZelTypeErrors stored = CZelFieldInfo::GetCorrect();
  // A negative stored verdict is reported as correct; zero and positive ones pass through.
  return stored < 0 ? teCorrect : stored;
}

CZelMySQLPHPFieldInfo* CZelMySQLPHPFieldInfo::Clone(int only_selected) const {
  (void)only_selected;
  // The caller owns the new field. The selection argument has no effect on the result.
  return new CZelMySQLPHPFieldInfo(*this);
}

// Names are compared with regard to case, type texts without. Length, scale, default and values
// count only when the other field's type uses them. The source type text is ignored, and so are
// extra words apart from AUTO_INCREMENT.
bool CZelMySQLPHPFieldInfo::operator==(const CZelObjectInfo& other) const {
  if (other.GetDBType() != kDBTypeMySQLPHP) return false;
  const auto* o = dynamic_cast<const CZelMySQLPHPFieldInfo*>(&other);
  if (o == nullptr) return false;
  if (GetName() != o->GetName()) return false;
  if (!zel::EqualsNoCase(GetSQLType(), o->GetSQLType())) return false;
  // Any nonzero value means nullable, so 1 and 2 must compare equal.
  if ((GetNULLable() != 0) != (o->GetNULLable() != 0)) return false;
  if (GetUnsigned() != o->GetUnsigned()) return false;
  if (GetAutoIncrement() != o->GetAutoIncrement()) return false;
  if (!zel::EqualsNoCase(sql_type_modifiers_, o->sql_type_modifiers_)) return false;
  if (o->HaveLength() && GetSQLLength() != o->GetSQLLength()) return false;
  if (o->HaveScale() && GetSQLScale() != o->GetSQLScale()) return false;
  if (o->HaveDefault() && *default_ != *o->default_) return false;
  if (o->HaveValue() && !zel::EqualsNoCase(GetSQLTypeValues(), o->GetSQLTypeValues())) {
    return false;
  }
  return true;
}

bool CZelMySQLPHPFieldInfo::operator!=(const CZelObjectInfo& other) const {
  return !(*this == other);
}

int CZelMySQLPHPFieldInfo::HaveLength() const { return zel::TraitsOfType(sql_type_).has_length; }

int CZelMySQLPHPFieldInfo::NeedLength() const { return zel::TraitsOfType(sql_type_).needs_length; }

int CZelMySQLPHPFieldInfo::HaveScale() const { return zel::TraitsOfType(sql_type_).has_scale; }

int CZelMySQLPHPFieldInfo::HaveDefault() const {
  // An auto-increment column reports no default whatever its type; a default still held in the
  // variant is not cleared.
  return zel::TraitsOfType(sql_type_).has_default && !GetAutoIncrement();
}

ZelString CZelMySQLPHPFieldInfo::GetSQLTypeString() const {
  ZelString text = BuildTypeString();
  if (GetAutoIncrement()) text += u" AUTO_INCREMENT";
  text += nullable_ ? u", NULL" : u", NOT NULL";
  return text;
}

ZelString CZelMySQLPHPFieldInfo::GetSrcTypeString() const { return src_type_string_; }

void CZelMySQLPHPFieldInfo::SetSrcTypeString(const ZelString& type) { src_type_string_ = type; }

DataTypes CZelMySQLPHPFieldInfo::GetDataType() const { return GetDataType(sql_type_); }

ZelString CZelMySQLPHPFieldInfo::GetSQLType() const { return sql_type_; }

// The stored length survives a change to a type without one and shows again when the type is
// changed back; the scale works the same way.
int32_t CZelMySQLPHPFieldInfo::GetSQLLength() const { return HaveLength() ? sql_length_ : 0; }

int32_t CZelMySQLPHPFieldInfo::GetSQLScale() const { return HaveScale() ? sql_scale_ : 0; }

CZelVariant* CZelMySQLPHPFieldInfo::GetDefault() const { return default_.get(); }

int CZelMySQLPHPFieldInfo::GetNULLable() const { return nullable_; }

int CZelMySQLPHPFieldInfo::GetUnsigned() const {
  return sql_type_modifiers_.find(u"UNSIGNED") != ZelString::npos;
}

int CZelMySQLPHPFieldInfo::GetAutoIncrement() const {
  // The search is case-sensitive and relies on the extra text having been stored in upper case.
  return sql_type_extra_.find(u"AUTO_INCREMENT") != ZelString::npos;
}

void CZelMySQLPHPFieldInfo::SetSQLType(const ZelString& type) {
  sql_type_ = CorrectSQLSynonymous(type);
}

void CZelMySQLPHPFieldInfo::SetSQLLength(int32_t length) { sql_length_ = length; }

void CZelMySQLPHPFieldInfo::SetSQLScale(int32_t scale) { sql_scale_ = scale; }

// Normalises the text by the current data type before storing it. A later SetSQLType does not
// convert it again, so set the type first.
void CZelMySQLPHPFieldInfo::SetDefault(const ZelString& value, const ZelString& extra) {
  (void)extra;
  const ZelString trimmed = zel::Trim(value);
  switch (GetDataType()) {
    case dtBinary:
      // MySQL's binary large object types take no literal default, so whatever text is given is
      // discarded.
      SetNullDefault();
      return;
    case dtNumber:
    case dtBoolean:
      // An empty text reads as 0 too, so that an unset value of a NOT NULL number column is
      // written as 0, which every server takes. A column that is to default to NULL is given
      // the NULL variant (SetDefault of a variant) instead.
      if (GetDataType() == dtBoolean && zel::EqualsNoCase(trimmed, u"true")) {
        // Tested before ReadsAsZero, which finds no number in "true" and would turn it into 0.
        SetTextDefault(u"1");
      } else if (ReadsAsZero(value) ||
                 (GetDataType() == dtBoolean && zel::EqualsNoCase(trimmed, u"false"))) {
        SetTextDefault(u"0");
      } else {
        SetTextDefault(value);
      }
      return;
    case dtDateTime: {
      const bool timestamp = zel::EqualsNoCase(sql_type_, u"TIMESTAMP");
      const bool date_time = timestamp || zel::EqualsNoCase(sql_type_, u"DATETIME");
      if (trimmed.empty()) {
        SetNullDefault();
        return;
      }
      // The column has no fractional seconds, so any precision given is 0 in effect.
      if (date_time && zel::IsCurrentTimestampText(trimmed)) {
        // Differing accepted spellings are stored as one text.
        SetTextDefault(u"CURRENT_TIMESTAMP");
        return;
      }
      if (date_time && (value == u"0000-00-00 00:00:00" || value == u"0001-01-01 00:00:00" ||
                        value == u"00:00:00")) {
        // These values stand for "no date" and become MySQL's zero date instead of going through
        // the date parser.
        SetTextDefault(u"0000-00-00 00:00:00");
        return;
      }
      // TIME is a span rather than a clock time, so the plain reading with sign and large hours is
      // tried first: "-5:07" becomes "-05:07:00". Other texts give only their time part.
      if (zel::EqualsNoCase(sql_type_, u"TIME")) {
        bool negative = false;
        int64_t hours = 0, minutes = 0, seconds = 0;
        if (!ReadPlainTime(trimmed, negative, hours, minutes, seconds)) {
          DateTimeText read(value);
          // ReadPlainTime sets the sign from a leading minus even when it then fails, so it is
          // reset here.
          negative = false;
          hours = read.Hour;
          minutes = read.Minute;
          seconds = read.Second;
        }
        ZelString time = negative ? u"-" : u"";
        time += TwoDigits(hours);
        time += u':';
        time += TwoDigits(minutes);
        time += u':';
        time += TwoDigits(seconds);
        SetTextDefault(time);
        return;
      }
      DateTimeText read(value);
      // The parts are not padded: 5 March 2024, 07:08:09 is stored as "2024-3-5 7:8:9".
      SetTextDefault(zel::Format(u"%d-%d-%d %d:%d:%d", {read.Year, read.Month, read.Day, read.Hour,
                                                        read.Minute, read.Second}));
      return;
    }
    default:
      // Kept untrimmed, as blanks can belong to a text default; an empty text stays an empty
      // string and does not become NULL.
      SetTextDefault(value);
      return;
  }
}

void CZelMySQLPHPFieldInfo::SetDefault(const CZelVariant* value, const ZelString& extra) {
  (void)extra;
  // This is the way to a NULL default for number columns, where an empty text would give 0.
  if (value == nullptr || value->IsNull()) {
    SetNullDefault();
    return;
  }
  SetDefault(value->GetWString(), ZelString());
}

void CZelMySQLPHPFieldInfo::SetNULLable(int nullable) { nullable_ = nullable; }

void CZelMySQLPHPFieldInfo::SetUnsigned(int is_unsigned) {
  SetWord(sql_type_modifiers_, u"UNSIGNED", is_unsigned);
}

void CZelMySQLPHPFieldInfo::SetAutoIncrement(int auto_increment) {
  SetWord(sql_type_extra_, u"AUTO_INCREMENT", auto_increment);
}

ZelString CZelMySQLPHPFieldInfo::GetSQLTypeModifiers() const { return sql_type_modifiers_; }

void CZelMySQLPHPFieldInfo::SetSQLTypeModifiers(const ZelString& modifiers) {
  sql_type_modifiers_ = modifiers;
}

ZelString CZelMySQLPHPFieldInfo::GetSQLTypeValues() const {
  return HaveValue() ? sql_type_values_ : ZelString();
}

void CZelMySQLPHPFieldInfo::SetSQLTypeValues(const ZelString& values) { sql_type_values_ = values; }

ZelString CZelMySQLPHPFieldInfo::GetSQLTypeExtra() const { return sql_type_extra_; }

void CZelMySQLPHPFieldInfo::SetSQLTypeExtra(const ZelString& extra) {
  // Upper case is what lets GetAutoIncrement and SetWord find their word.
  sql_type_extra_ = zel::ToUpper(extra);
}

int CZelMySQLPHPFieldInfo::HaveValue() const { return zel::TraitsOfType(sql_type_).has_values; }

bool CZelMySQLPHPFieldInfo::IsCurrentTimestampDefault() const {
  return zel::HasCurrentTimeDefault(*this);
}

// Replaces all five type parts, even for an empty text, but leaves extra words, nullability and
// default alone. Only a non-empty text also makes the present name and type the source ones.
void CZelMySQLPHPFieldInfo::ParseTypeString(const ZelString& text) {
  zel::MySQLTypeParts parts = zel::ParseTypeText(text);
  sql_type_ = parts.type;
  sql_type_values_ = parts.values;
  sql_type_modifiers_ = parts.modifiers;
  sql_length_ = parts.length;
  sql_scale_ = parts.scale;
  if (text.empty()) return;
  SetSrcName(GetName());
  src_type_string_ = GetSQLTypeString();
}

ZelString CZelMySQLPHPFieldInfo::BuildTypeString() const {
  // Passes on the raw stored parts, not the getters, which blank out what the type does not use.
  zel::MySQLTypeParts parts;
  parts.type = sql_type_;
  parts.values = sql_type_values_;
  parts.modifiers = sql_type_modifiers_;
  parts.length = sql_length_;
  parts.scale = sql_scale_;
  return zel::BuildTypeText(parts);
}

ZelString CZelMySQLPHPFieldInfo::CorrectSQLSynonymous(const ZelString& type) {
  return zel::CorrectSQLSynonymous(type);
}

DataTypes CZelMySQLPHPFieldInfo::GetDataType(const ZelString& type) {
  return zel::TraitsOfType(type).data_type;
}

// The null variant still carries the column's data type as it is at this moment.
void CZelMySQLPHPFieldInfo::SetNullDefault() { default_->SetBinary(nullptr, 0, GetDataType()); }

void CZelMySQLPHPFieldInfo::SetTextDefault(const ZelString& text) {
  default_->SetWString(text, GetDataType());
}
