// The message catalogue: a table of texts keyed by numeric ID, loaded whole from a file.
//
// File format (UTF-8, without byte-order mark):
//   - The first line is exactly "ZelCoreMySQLPHP message catalogue 1".
//   - Every further line is empty, a comment starting with "#", or an entry: the decimal ID
//     (1 to 65535), one tab, and the text.
//   - In the text a backslash starts an escape: "\\" is one backslash, "\n" a line feed,
//     "\r" a carriage return, "\t" a tab. Any other escape, a lone backslash at the end,
//     a missing tab, a bad or repeated ID makes the file malformed.
//   So a text that holds the two characters backslash and n is written "\\n", and a text that
//   holds a real line break is written "\r\n" or "\n".
#pragma once

#include <map>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace zel {

using MessageTable = std::map<unsigned, ZelString>;

// Parses the content of a catalogue file; nullopt when it is malformed.
std::optional<MessageTable> ParseMessageCatalogue(std::string_view content);
// Reads and parses a catalogue file; nullopt when it is missing, unreadable or malformed.
std::optional<MessageTable> LoadMessageCatalogue(const ZelString& path);
// The file content of a table, in the format above (IDs in ascending order).
std::string WriteMessageCatalogue(const MessageTable& table);

}  // namespace zel
