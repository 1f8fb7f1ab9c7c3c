// The quoting rules of the script, one helper per rule: text between single quotes in PHP,
// names in SQL statements, and values filled into comment lines. Each is applied exactly once,
// by the writer that places the text into its context.
#pragma once

#include "platform/text.h"

namespace zel {

// PHP single-quoted string rule: every backslash doubled, then every apostrophe preceded by a
// backslash. Applies to every text the script places between single quotes (queries, echo
// texts, the error prefix, the connection values of the header).
ZelString PhpString(ZelStringView text);
// Appends PhpString(text) to `out`, for a text quoted in pieces: the rule maps each character
// alone, so quoting the pieces one after another gives the quoted whole.
void AppendPhpString(ZelString& out, ZelStringView text);

// True when `name` can stand bare in SQL without changing the statement: not empty, only ASCII
// letters, digits, "_" and "$", and nothing MySQL reads as a number: not all digits, no digits
// followed by an exponent ("1e5", "2E3"), no whole hexadecimal or binary literal ("0x10",
// "0b1").
bool IsPlainIdentifier(ZelStringView name);
// True when `name` is a reserved word of MySQL or MariaDB (ORDER, KEY, GROUP...), in any case.
bool IsReservedWord(ZelStringView name);

// The name in backquotes, each backquote inside it doubled. For statements that quote names
// whatever the backquote flag.
ZelString BackquoteIdentifier(ZelStringView name);

// The identifier-quoting rule that every statement writer calls with the connection's backquote
// flag (IsVer_3_23_6). Nonzero: the name in backquotes. Zero: the name bare when it is a plain
// identifier and no reserved word; any other name is backquoted anyway, since written bare it
// would change what the statement does.
ZelString QuoteIdentifier(ZelStringView name, int backquotes);

// A value filled into a comment line of the script: every carriage return and line feed becomes
// a blank (the value stays on its line) and every "?>" becomes "? >" (in a PHP comment "?>"
// ends PHP mode, so a crafted name could otherwise put code of its own into the script).
ZelString CommentValue(ZelStringView value);

// Replaces every two-character sequence backslash-n of a message template by `line_feed`.
ZelString SubstituteLineFeed(ZelStringView templ, ZelStringView line_feed);

// A comment text of the message table, ready to be written: the line-feed substitution is made
// on the template first, then the values, each through CommentValue, fill its %s in order. So a
// backslash-n inside a value stays as written.
template <typename... Values>
ZelString FormatComment(ZelStringView templ, ZelStringView line_feed, const Values&... values) {
  return Format(SubstituteLineFeed(templ, line_feed), {FormatArg(CommentValue(values))...});
}

}  // namespace zel
