// MySQL literals of values: how every value that the library writes into SQL (a column value
// of an INSERT, a column default) becomes literal text, chosen by the value's data type tag.
//   NULL                  NULL
//   1 binary              0x and two lowercase hexadecimal digits per stored byte; X'' for
//                         no bytes ("0x" alone is no literal in MySQL)
//   3 number, 4 boolean   the text unchanged and unquoted when it is a decimal number,
//                         otherwise as a string
//   anything else         the text between apostrophes, escaped as below
// String escaping: backslash, apostrophe and double quote get a backslash before them; line
// feed, carriage return and control-Z become \n, \r and \Z.
#pragma once

#include <cstddef>

#include "data/statement_buffer.h"
#include "data/variant.h"
#include "platform/text.h"

namespace zel {

// An optional sign, digits with at most one point among them (at least one digit), and an
// optional exponent: "E" or "e", an optional sign and digits. Nothing else, no blanks.
bool IsDecimalNumber(ZelStringView text);

// The string literal of a text: apostrophes around the escaped text.
ZelString SqlStringLiteral(ZelStringView text);
void AppendSqlStringLiteral(StatementBuffer& buffer, ZelStringView text);

// Appends the literal of `value` ("NULL" for a NULL value whatever its tag) without building
// an intermediate copy of its text. Throws CZelMySQLPHPException -3 when the buffer cannot
// grow; the buffer then holds what it held before.
void AppendSqlLiteral(StatementBuffer& buffer, const CZelVariant& value);
// Hands the literal of `value`, as AppendSqlLiteral writes it, to `sink` in pieces of at most
// kSqlLiteralPieceUnits units, so that a value of any size is written without a copy of its
// literal. Throws what the sink throws.
inline constexpr size_t kSqlLiteralPieceUnits = 8192;
void PutSqlLiteral(StatementSink& sink, const CZelVariant& value);
// The literal of `value` as text; "NULL" for a NULL value, as in the append form.
ZelString SqlLiteral(const CZelVariant& value);
// The bytes that the literal of `value` takes in the UTF-8 script: the size of
// ToUtf8(SqlLiteral(value)), counted without building it (a surrogate pair counts four bytes,
// a lone surrogate three, as U+FFFD). Writing and counting share one walk over the literal.
size_t SqlLiteralBytes(const CZelVariant& value);

}  // namespace zel
