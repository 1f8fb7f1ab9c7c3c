/*
 * Formats a cursor's current row as one parenthesised list of literals, choosing each literal by
 * the value's storage class and the column's kind. Two results are built side by side: the text
 * for the output context, and the row's size as plain SQL, which is smaller where PHP escaping
 * adds characters. The checksum is fed the values themselves, without quotes or hex.
 */
#include "host/convert/row_format.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "mysqltypes/mysql_type_text.h"
#include "platform/text.h"

namespace {

// Whether every byte is ASCII, eight at a time.
bool AllAscii(std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    // The mask picks the top bit of each of the eight bytes, so byte order does not matter. A text
    // of 20 bytes takes two such words, then four single bytes.
    if (word & 0x8080808080808080u) return false;
  }
  for (; n > 0; --n, ++p) {
    if (static_cast<unsigned char>(*p) & 0x80) return false;
  }
  return true;
}

// CheckValue for a value known to be a text, without a second walk where it is ASCII.
ZelValueProblem CheckText(std::string_view bytes) {
  // Pure ASCII is already valid UTF-8, so the slower check runs only for other texts.
  if (!AllAscii(bytes) && !zel::IsValidUtf8(bytes)) return ZelValueProblem::kInvalidUtf8;
  // A zero byte is valid UTF-8, so it needs a search of its own.
  if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
    return ZelValueProblem::kZeroCharacter;
  }
  return ZelValueProblem::kNone;
}

}  // namespace

size_t CZelRowFormat::AppendRow(std::string& out, const CZelSQLiteCursor& cursor,
                                CZelTableChecksum* checksum, ZelRowProblem* problem) const {
  // Inside PHP's string the quote takes two characters but still counts as one: 42 in a text
  // column is written \'42\', six characters, and counted as four.
  const std::string_view quote = context_ == zel::LiteralContext::kSql ? "'" : "\\'";
  // Parentheses and commas are counted here at once, so the loop adds only the values: (7,NULL) is
  // 3 + 1 + 4 = 8.
  size_t bytes = FrameBytes(columns_.size());
  out += '(';
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    if (i != 0) out += ',';
    const ZelSourceValue value = cursor.Value(column.source);
    const bool numeric =
        column.kind == ZelTargetKind::kNumber || column.kind == ZelTargetKind::kDecimal;
    switch (value.storage) {
      case ZelStorageClass::kNull:
        out += "NULL";
        bytes += 4;
        if (checksum) checksum->Value(i, true, {});
        break;
      case ZelStorageClass::kReal:
        // Infinity and NaN have no literal in MySQL, so the row ends before any number text is
        // made.
        if (!std::isfinite(value.real)) {
          *problem = ZelRowProblem{ZelValueProblem::kNonFiniteReal, i};
          return bytes;
        }
        [[fallthrough]];
      case ZelStorageClass::kInteger: {
        char buffer[kNumberTextBytes];
        const std::string_view text = NumberText(value, column.kind, buffer);
        if (numeric) {
          out += text;
          bytes += text.size();
        } else {
          out += quote;
          out += text;
          out += quote;
          bytes += text.size() + 2;
        }
        if (checksum) checksum->Value(i, false, text);
        break;
      }
      case ZelStorageClass::kText:
        // A text bound for a binary column goes out as hex and skips the text checks, since any
        // bytes are allowed there.
        if (column.kind == ZelTargetKind::kBinary) {
          bytes += zel::AppendHexLiteral(out, value.bytes, context_);
        } else {
          const ZelValueProblem found = CheckText(value.bytes);
          if (found != ZelValueProblem::kNone) {
            *problem = ZelRowProblem{found, i};
            return bytes;
          }
          if (column.current_time && zel::IsCurrentTimestampText(zel::FromUtf8(value.bytes))) {
            // Bare, yet counted as the quoted literal, as the recordset's writer counts it.
            zel::AppendInContext(out, value.bytes, context_);
            bytes += zel::StringLiteralBytes(value.bytes);
          } else {
            bytes += zel::AppendStringLiteralUtf8(out, value.bytes, context_);
          }
        }
        if (checksum) checksum->Value(i, false, value.bytes);
        break;
      case ZelStorageClass::kBlob:
        bytes += zel::AppendHexLiteral(out, value.bytes, context_);
        if (checksum) checksum->Value(i, false, value.bytes);
        break;
    }
  }
  out += ')';
  // Reached only by a complete row; one that stops at a problem returns earlier and is never ended
  // in the checksum.
  if (checksum) checksum->EndRow();
  return bytes;
}
