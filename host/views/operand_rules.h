// The rules by which the view reader judges an operand from the kind of value it holds on both
// engines (view_constructs.h): which kinds each construct takes, whether two values are compared
// on the bytes of their texts, the kind that CASE and its kin give, and the sentence that
// refuses a construct MySQL would compute otherwise than SQLite.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/views/view_constructs.h"

// Throws CZelSqlReadError with "<what> cannot be converted (<why>).", its first letter raised:
// the construct is not on the list, as MySQL would give it another meaning.
[[noreturn]] void RefuseUnfaithful(const std::string& what, const std::string& why);
// Throws CZelSqlReadError with "<what> cannot be converted.": the reader has no form for it.
[[noreturn]] void RefuseUnsupported(const std::string& what);

// A number on both engines, or NULL.
bool IsNumber(const ZelViewValue& value);
// A text on both engines, or NULL.
bool IsTextual(const ZelViewValue& value);
// The kind of `value` for a sentence: "an integer", "a text", "a date or time", ...
std::string KindName(const ZelViewValue& value);

// Refuses a text of MySQL's whose character set does not hold UTF-8, the bytes SQLite compares.
void RequireUtf8(const ZelViewValue& value);
// Whether two operands of `op` (for the sentence) are compared as SQLite compares them, then
// whether on the bytes of texts: numbers with numbers, dates with dates of one type, texts (and
// the bytes of texts) as binary strings of UTF-8. Refuses any other pair.
bool ComparedAsBytes(const ZelViewValue& a, const ZelViewValue& b, const std::string& op);
// Refuses an operand used as true or false in `where` that is no number (SQLite reads a text as
// the number it starts with, MySQL otherwise).
void RequireTruthValue(const ZelViewValue& value, const std::string& where);
// Refuses an operand of the arithmetic `op` that is no number.
void RequireArithmetic(const ZelViewValue& value, const std::string& op);
// Refuses an operand of a text function or of || (`where`) that both engines do not write
// alike: it must be a text, an integer that 64 bits hold or a date; not a real, which SQLite
// writes as "1.0".
void RequireTextOperand(const ZelViewValue& value, const std::string& where);

// The kind that CASE, coalesce() and the like give from two kinds of their results; nullopt
// when MySQL would give the values one type where SQLite keeps each as it is.
std::optional<ZelViewValue> JoinValues(const ZelViewValue& a, const ZelViewValue& b);
// JoinValues over all of `values` (from NULL); refuses, naming `where`, where it gives none.
ZelViewValue JoinAllValues(const std::vector<ZelViewValue>& values, const std::string& where);

// The bits of a signed integer that hold the decimal `text`, the sign included; 0 when 64 bits
// do not.
int IntegerLiteralBits(const std::string& text);
