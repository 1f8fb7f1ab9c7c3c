/*
 * Turns MySQL column type texts into parts and back, driven by one table that says what each type
 * word takes. ParseTypeText first brings the word to its canonical spelling, then looks up its
 * traits to decide whether the parentheses hold a value list or numbers. BuildTypeText consults
 * the same traits to decide which parentheses to write, so a change to a table row affects both
 * directions. Two further functions recognise defaults that mean the current time.
 */
#include "mysqltypes/mysql_type_text.h"

#include <array>

#include "data/variant.h"
#include "model/field_info.h"

namespace zel {

namespace {

struct TypeEntry {
  const char16_t* word;
  MySQLTypeTraits traits;
};

// clang-format off
//                                    type        length needs  scale  values default
constexpr MySQLTypeTraits kBit       {dtNumber,   true,  true,  false, false, false};
constexpr MySQLTypeTraits kInteger   {dtNumber,   true,  false, false, false, true};
constexpr MySQLTypeTraits kBool      {dtBoolean,  true,  false, false, false, true};
constexpr MySQLTypeTraits kReal      {dtNumber,   true,  false, true,  false, true};
constexpr MySQLTypeTraits kChar      {dtString,   true,  true,  false, false, true};
constexpr MySQLTypeTraits kVarBinary {dtBinary,   true,  true,  false, false, true};
constexpr MySQLTypeTraits kText      {dtString,   false, false, false, false, false};
constexpr MySQLTypeTraits kBlob      {dtBinary,   false, false, false, false, false};
constexpr MySQLTypeTraits kList      {dtString,   false, false, false, true,  true};
constexpr MySQLTypeTraits kDate      {dtDateTime, false, false, false, false, true};
constexpr MySQLTypeTraits kOther     {dtString,   false, false, false, false, true};

// Holds canonical words only: a synonym such as "INTEGER" finds no row and gets the traits of an
// unknown word, so correct it before the lookup. The array size must equal the number of rows,
// since a larger one would leave entries with a null word for TraitsOfType to compare.
constexpr std::array<TypeEntry, 29> kTypes = {{
    {u"BIT", kBit},
    {u"TINYINT", kInteger},    {u"SMALLINT", kInteger}, {u"MEDIUMINT", kInteger},
    {u"INT", kInteger},        {u"BIGINT", kInteger},
    {u"BOOL", kBool},
    {u"DECIMAL", kReal},       {u"FLOAT", kReal},       {u"DOUBLE", kReal},
    {u"YEAR", kInteger},
    {u"CHAR", kChar},          {u"VARCHAR", kChar},     {u"BINARY", kChar},
    {u"VARBINARY", kVarBinary},
    {u"TINYTEXT", kText},      {u"TEXT", kText},        {u"MEDIUMTEXT", kText},
    {u"LONGTEXT", kText},
    {u"TINYBLOB", kBlob},      {u"BLOB", kBlob},        {u"MEDIUMBLOB", kBlob},
    {u"LONGBLOB", kBlob},
    {u"ENUM", kList},          {u"SET", kList},
    {u"DATE", kDate},          {u"TIME", kDate},        {u"DATETIME", kDate},
    {u"TIMESTAMP", kDate},
}};
// clang-format on

// Finds the parenthesis that closes the one at `open`, outside quotes; npos if none.
size_t MatchingParenthesis(ZelStringView text, size_t open) {
  // Becomes 1 at the opening parenthesis itself, so the search ends when the count is back to 0.
  int depth = 0;
  bool quoted = false;
  for (size_t i = open; i < text.size(); ++i) {
    char16_t c = text[i];
    // A doubled quote flips the state twice and so changes nothing, while a quote after a
    // backslash is skipped. In "('a)','b')" the first ")" is inside quotes and does not close the
    // list.
    if (c == u'\'' && (i == 0 || text[i - 1] != u'\\')) {
      quoted = !quoted;
    } else if (!quoted && c == u'(') {
      ++depth;
    } else if (!quoted && c == u')' && --depth == 0) {
      return i;
    }
  }
  return ZelStringView::npos;
}

ZelString TypeWord(ZelStringView text) { return CorrectSQLSynonymous(ToUpper(Trim(text))); }

}  // namespace

MySQLTypeTraits TraitsOfType(ZelStringView type_word) {
  for (const auto& entry : kTypes) {
    if (EqualsNoCase(type_word, entry.word)) return entry.traits;
  }
  return kOther;
}

ZelString CorrectSQLSynonymous(const ZelString& type_word) {
  if (EqualsNoCase(type_word, u"NUMERIC") || EqualsNoCase(type_word, u"FIXED")) return u"DECIMAL";
  if (EqualsNoCase(type_word, u"INTEGER")) return u"INT";
  if (EqualsNoCase(type_word, u"REAL")) return u"DOUBLE";
  return type_word;
}

MySQLTypeParts ParseTypeText(ZelStringView text) {
  MySQLTypeParts parts;
  if (text.empty()) return parts;
  if (text.size() < 2) {
    parts.type = TypeWord(text);
    return parts;
  }
  // The type word ends at the first "(" or blank; blanks between it and a "(" are skipped.
  size_t end = 1;
  while (end < text.size() && text[end] != u'(' && !IsSpace(text[end])) ++end;
  // The scan starts at index 1, so a single leading blank lands in this slice and is trimmed off:
  // " int" gives "INT".
  parts.type = TypeWord(text.substr(0, end));
  size_t next = end;
  while (next < text.size() && IsSpace(text[next])) ++next;
  // Without parentheses the modifiers start at the next word: "int unsigned" has it at index 4.
  size_t rest = next;
  if (next < text.size() && text[next] == u'(') {
    size_t close = MatchingParenthesis(text, next);
    // With no closing parenthesis everything after the "(" counts as its content and no modifiers
    // remain: "int(11" still gives length 11.
    size_t inner_end = close == ZelStringView::npos ? text.size() : close;
    ZelStringView inner = text.substr(next + 1, inner_end - next - 1);
    rest = close == ZelStringView::npos ? text.size() : close + 1;
    // Looks up the corrected word, so "numeric(10,2)" is read with the traits of DECIMAL and keeps
    // its scale.
    MySQLTypeTraits traits = TraitsOfType(parts.type);
    if (traits.has_values) {
      parts.values = ZelString(inner);
    } else if (traits.has_length) {
      size_t comma = inner.find(u',');
      if (!traits.has_scale || comma == ZelStringView::npos) {
        parts.length = static_cast<int32_t>(LeadingInteger(inner));
      } else {
        // Either side of the comma may be empty and then stays 0: "decimal(,2)" gives length 0 and
        // scale 2, "decimal(10,)" length 10 and scale 0.
        if (comma > 0) parts.length = static_cast<int32_t>(LeadingInteger(inner.substr(0, comma)));
        if (comma + 1 < inner.size()) {
          parts.scale = static_cast<int32_t>(LeadingInteger(inner.substr(comma + 1)));
        }
      }
    }
  }
  // Upper case matters because the field info looks for "UNSIGNED" in the modifiers with letter
  // case counting.
  parts.modifiers = ToUpper(Trim(text.substr(rest)));
  return parts;
}

ZelString BuildTypeText(const MySQLTypeParts& parts) {
  ZelString out = parts.type;
  MySQLTypeTraits traits = TraitsOfType(parts.type);
  if (traits.has_length) {
    if (traits.has_scale) {
      // A nonzero value on either side writes both numbers: DECIMAL with length 10 and scale 0
      // becomes "DECIMAL(10,0)", with both 0 plain "DECIMAL".
      if (parts.length != 0 || parts.scale != 0 || traits.needs_length) {
        out += Format(u"(%d,%d)", {parts.length, parts.scale});
      }
    } else if (parts.length != 0 || traits.needs_length) {
      out += Format(u"(%d)", {parts.length});
    }
  } else if (traits.has_values) {
    out += u"(" + parts.values + u")";
  }
  if (!parts.modifiers.empty()) out += u" " + parts.modifiers;
  return out;
}

bool IsCurrentTimestampText(ZelStringView text) {
  ZelString t = Trim(text);
  size_t open = t.find(u'(');
  ZelString word = Trim(ZelStringView(t).substr(0, open));
  bool bare_allowed = EqualsNoCase(word, u"CURRENT_TIMESTAMP") ||
                      EqualsNoCase(word, u"LOCALTIME") || EqualsNoCase(word, u"LOCALTIMESTAMP");
  if (!bare_allowed && !EqualsNoCase(word, u"NOW")) return false;
  // NOW is a function name only, so it needs its parentheses; the other three words may stand
  // alone.
  if (open == ZelString::npos) return bare_allowed;
  if (t.back() != u')') return false;
  // The count cannot wrap below zero, as the text holds a "(" and ends with ")". For "NOW(3)" the
  // "(" is at 3 and the size is 6, which leaves one character, "3".
  ZelString precision = Trim(ZelStringView(t).substr(open + 1, t.size() - open - 2));
  if (precision.empty()) return true;
  return precision.size() == 1 && precision[0] >= u'0' && precision[0] <= u'6';
}

bool HasCurrentTimeDefault(const CZelFieldInfo& field) {
  const ZelString type = field.GetSQLType();
  if (!EqualsNoCase(type, u"TIMESTAMP") && !EqualsNoCase(type, u"DATETIME")) return false;
  const CZelVariant* value = field.GetDefault();
  return value != nullptr && !value->IsNull() && IsCurrentTimestampText(value->GetWString());
}

}  // namespace zel
