/*
 * Writes the comment line that describes one statement of a data part. StepLine joins the step
 * number, the word from StepKindWord and the optional pairs, with the name passed through
 * RawUrlEncode.
 */
#include "host/runner/step_line.h"

std::string_view StepKindWord(ZelStepKind kind) {
  switch (kind) {
    case ZelStepKind::kSession:
      return "session";
    case ZelStepKind::kTable:
      return "table";
    case ZelStepKind::kRows:
      return "rows";
    case ZelStepKind::kIndex:
      return "index";
    case ZelStepKind::kKey:
      return "key";
    case ZelStepKind::kView:
      return "view";
    case ZelStepKind::kTrigger:
      return "trigger";
    case ZelStepKind::kCheck:
      return "check";
    case ZelStepKind::kCounter:
      return "counter";
    case ZelStepKind::kSql:
      // Leaves the switch for the return below, which also answers for a value outside the enum.
      break;
  }
  return "sql";
}

std::string RawUrlEncode(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // A plain char may be signed: a byte such as 0xC3 would then be negative, and its shift would
    // index before kHex.
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '_' || b == '.' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      // The high four bits come first: "é", the bytes C3 A9, becomes %C3%A9.
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string StepLine(int64_t step, const ZelStepMeta& meta, std::string_view line_feed) {
  std::string line = "-- zel step=" + std::to_string(step);
  line += " kind=";
  line += StepKindWord(meta.kind);
  // Only negative numbers mean "not given": table 0 and rows 0 are written.
  if (meta.table >= 0) line += " table=" + std::to_string(meta.table);
  if (!meta.name.empty()) line += " name=" + RawUrlEncode(meta.name);
  if (meta.rows >= 0) line += " rows=" + std::to_string(meta.rows);
  if (meta.done >= 0) line += " done=" + std::to_string(meta.done);
  line += line_feed;
  return line;
}
