/*
 * Recognises SQLite columns compared by NOCASE, picks the MySQL collation nearest to it for the
 * table's character set, and words the sentence that tells the user what differs. The last
 * function is the way back: it rewrites an already mapped column in place so that it compares by
 * bytes, moving type, lengths, index prefix, kind and default together so that they keep agreeing.
 */
#include "host/mapping/nocase_collation.h"

#include <algorithm>

#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"
#include "host/mapping/character_set.h"
#include "host/mapping/mysql_type_words.h"

bool IsNoCaseColumn(const ZelSourceColumn& column) {
  return EqualsAsciiNoCase(column.collation, "NOCASE");
}

std::string NoCaseCollation(std::string_view charset) {
  const std::string name = AsciiLower(charset);
  if (name == "utf8mb4" || name == "utf8" || name == "utf8mb3") return name + "_general_ci";
  return {};
}

std::string NoCaseSentence(const std::string& what, const std::string& collation,
                           const std::string& servers) {
  std::string sentence = what;
  sentence +=
      " compares texts without letter case in SQLite (COLLATE NOCASE); it is written with "
      "the collation ";
  sentence += collation + " on " + servers;
  // ZelServerFloor::Text joins two vendors with " and ", so "alike" appears only when both are
  // planned for.
  if (servers.find(" and ") != std::string::npos) sentence += " alike";
  sentence +=
      ", which also ignores the case of letters beyond ASCII, accents (\"\xC3\xA9\" equals "
      "\"E\") and blanks at the end, and takes every character beyond U+FFFF as one.";
  return sentence;
}

void UseBinaryComparison(ZelMappedColumn& column, bool trailing_blank,
                         const ZelMappingOptions& options, const std::string& what,
                         std::vector<std::string>& warnings) {
  // Without a blank at the end of a value the binary collation is enough, and type, length and
  // default stay as they are.
  if (!trailing_blank) {
    column.modifiers = "COLLATE " + AsciiLower(options.charset) + "_bin";
    return;
  }
  const int key_bytes = options.server_floor.KeyPrefixBytes();
  if (column.type_word == "VARCHAR") {
    // Room for the bytes of as many characters as the column held.
    const int bytes_per_char = BytesPerCharacter(options.charset);
    column.type_word = "VARBINARY";
    // At four bytes per character VARCHAR(255) becomes VARBINARY(1020). A prefix it had becomes
    // 767 where a key part takes 767 bytes, and 0 (the whole column) where it takes 3072.
    column.length = static_cast<int>(std::max<size_t>(
        column.value_bytes, std::min(static_cast<size_t>(column.length) * bytes_per_char,
                                     static_cast<size_t>(kMaxVarBytes))));
    column.declared_length *= bytes_per_char;
    if (column.index_prefix > 0) column.index_prefix = column.length > key_bytes ? key_bytes : 0;
  } else {
    // TEXT words become the BLOB word of the same size; an index covers bytes, not characters.
    column.type_word = TextWordForBytes(column.value_bytes, 1, true);
    if (column.index_prefix > 0) column.index_prefix = key_bytes;
  }
  column.modifiers.clear();
  column.kind = ZelTargetKind::kBinary;
  if (column.default_value.kind == ZelMappedDefault::Kind::kText) {
    // `what` starts a sentence elsewhere but stands inside this one, hence the lower first letter;
    // it must not be empty, since substr(1) would throw.
    warnings.push_back("The default " + Quoted(column.default_value.text) + " of " +
                       AsciiLower(what.substr(0, 1)) + what.substr(1) +
                       " is dropped: defaults of binary columns are not carried.");
    column.default_value = {};
  }
}
