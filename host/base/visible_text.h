// Text from outside (names from the database, paths, the library's messages) made safe to show
// on a terminal: every character that a terminal would act on instead of showing appears
// escaped, so that a name can neither move the cursor, retitle the window nor split a line.
#pragma once

#include <string>
#include <string_view>

// `utf8` with C0 controls (U+0000-U+001F) and DEL as "\x1b" (two lower-case hex digits), C1
// controls (U+0080-U+009F) and the bidirectional controls (U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) as "\u{202E}" (upper-case hex, no leading zeros), and each byte that is not
// part of a valid UTF-8 sequence as "\xff". Everything else, backslashes among it, stays as it
// is. The result holds no character that is escaped, so escaping it again changes nothing.
std::string VisibleText(std::string_view utf8);
