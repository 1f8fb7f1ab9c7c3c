#include "host/mapping/key_comparison.h"

#include "host/mapping/general_ci_collation.h"
#include "host/source/value_text.h"

namespace {

bool CaseInsensitive(const ZelMappedColumn& column) {
  return column.modifiers.ends_with("_general_ci");
}

// The first `chars` characters of UTF-8 text (bytes where it is not well-formed).
std::string_view FirstCharacters(std::string_view text, size_t chars) {
  size_t at = 0;
  for (size_t count = 0; at < text.size() && count < chars; ++count) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace

bool KeyMayJoinValues(const ZelMappedColumn& column, int prefix) {
  if (column.kind == ZelTargetKind::kText) {
    if (column.holds_numbers || CaseInsensitive(column)) return true;
    return prefix > 0 && column.value_chars > static_cast<size_t>(prefix);
  }
  if (column.kind == ZelTargetKind::kBinary) {
    int classes = int{column.holds_numbers} + int{column.holds_texts} + int{column.holds_blobs};
    if (classes > 1) return true;
    return prefix > 0 && column.value_bytes > static_cast<size_t>(prefix);
  }
  return false;
}

std::string MySQLKeyOf(const ZelSourceValue& value, const ZelMappedColumn& column, int key_prefix) {
  // The text or bytes the script writes for the value.
  std::string written = TagValue(value, column.kind).text;
  const size_t prefix = static_cast<size_t>(key_prefix);
  if (column.kind == ZelTargetKind::kBinary) {
    if (prefix > 0 && written.size() > prefix) written.resize(prefix);
    return written;
  }
  std::string_view text = written;
  if (prefix > 0) text = FirstCharacters(text, prefix);
  if (CaseInsensitive(column)) return GeneralCiKey(text);
  // The binary collations pad with blanks: blanks at the end do not count.
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}
