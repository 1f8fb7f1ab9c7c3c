// The pieces of the host's sentences for the user: a name or path in double quotes, the
// reason of a system or library failure as the end of a sentence, and sentences one a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/exception.h"
#include "platform/text.h"

// `text` in double quotes, as names, values and paths stand in messages: "\"shop.db\"".
// Control characters and invalid UTF-8 inside appear escaped (VisibleText), so that a name
// from outside can neither act on the terminal nor split the sentence's line.
std::string Quoted(std::string_view text);
// The same for a library name (UTF-16), in UTF-8.
std::string Quoted(const ZelString& text);

// The system's text of an errno value ("No such file or directory").
std::string ErrnoReason(int error);
// The library's error as the end of a sentence: its text without the closing full stop and
// with a lower-case first letter, or "error N" when it has no text. Names in the library's
// text come from outside, so control characters appear escaped (VisibleText).
std::string LibraryReason(const CZelException& error);

// The sentences one a line, in order, without a final line feed.
std::string JoinLines(const std::vector<std::string>& sentences);
