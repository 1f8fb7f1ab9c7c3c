// MySQL column type words and the column type text: what each word takes (length, scale,
// value list, default), the canonical spelling of synonyms, and the reading and writing of a
// type text such as "int(11) unsigned zerofill" or "enum('a','b')".
#pragma once

#include "model/db_types.h"
#include "platform/text.h"

class CZelFieldInfo;

namespace zel {

// What a type word takes. Words are compared without regard to case; any word that is not
// one of MySQL's known ones is treated as a text type with a default.
struct MySQLTypeTraits {
  DataTypes data_type = dtString;
  bool has_length = false;    // takes a length (or precision)
  bool needs_length = false;  // must have a length
  bool has_scale = false;     // takes a scale
  bool has_values = false;    // takes a value list (ENUM, SET)
  bool has_default = true;    // may have a default (unless AUTO_INCREMENT)
};

MySQLTypeTraits TraitsOfType(ZelStringView type_word);

// "NUMERIC" and "FIXED" become "DECIMAL", "INTEGER" becomes "INT", "REAL" becomes "DOUBLE"
// (without regard to case); any other word is returned unchanged.
ZelString CorrectSQLSynonymous(const ZelString& type_word);

// The parts of a column type text.
struct MySQLTypeParts {
  ZelString type;       // upper case, synonyms corrected
  ZelString values;     // the value list of ENUM and SET, without its parentheses, as written
  ZelString modifiers;  // the words after the type, upper case (for example UNSIGNED ZEROFILL)
  int32_t length = 0;
  int32_t scale = 0;
};

// Reads a type text. The type word ends at the first "(" or blank outside quotes; blanks
// before "(" and inside the parentheses do not end it ("int (11)" reads as "int(11)",
// "decimal(10, 2)" as "decimal(10,2)"). The parenthesised part gives the value list of ENUM
// and SET (quotes and blanks kept), or length and scale of a type that takes them (a number
// that does not read gives 0); the rest after it is the modifiers. An empty text gives empty
// parts.
MySQLTypeParts ParseTypeText(ZelStringView text);

// The type text of a column definition: the type word, "(length,scale)" or "(length)" where
// the type takes them (left out when they are 0 and the type does not require a length),
// "(values)" for ENUM and SET, then a blank and the modifiers when there are any.
ZelString BuildTypeText(const MySQLTypeParts& parts);

// True when the text names the current date and time as MySQL accepts it for a default:
// CURRENT_TIMESTAMP, LOCALTIME or LOCALTIMESTAMP, each bare or with "()" or a precision of 0
// to 6 in parentheses, or NOW() and NOW(n); without regard to case, blanks at both ends and
// inside the parentheses allowed.
bool IsCurrentTimestampText(ZelStringView text);

// True for a TIMESTAMP or DATETIME column (type word without regard to case) whose default
// is not NULL and is such a current-time text. Reads the field through the base interface,
// so it holds for the field info of any driver; a missing default (null) is none.
bool HasCurrentTimeDefault(const CZelFieldInfo& field);

}  // namespace zel
