/*
 * Builds the comment line of a statement by appending key=value pairs to a fixed prefix, with the
 * name percent-encoded so that a blank or line break in it cannot split the line.
 */
#include "host/runner/step_line.h"

std::string RawUrlEncode(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Unsigned, since a negative char would index kHex out of range: byte 0xC3 gives "%C3".
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '_' || b == '.' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string StepLine(int64_t step, const ZelStepMeta& meta, std::string_view line_feed) {
  std::string line(kStepLinePrefix);
  // "key=value", after a blank but for the first pair.
  auto pair = [&line](std::string_view key, std::string_view value) {
    if (line.size() > kStepLinePrefix.size()) line += ' ';
    line += key;
    line += '=';
    line += value;
  };
  pair(kStepKeyStep, std::to_string(step));
  pair(kStepKeyKind, StepKindWord(meta.kind));
  // Zero is a real value and is written, as in table=0; a negative one means absent.
  if (meta.table >= 0) pair(kStepKeyTable, std::to_string(meta.table));
  if (!meta.name.empty()) pair(kStepKeyName, RawUrlEncode(meta.name));
  if (meta.rows >= 0) pair(kStepKeyRows, std::to_string(meta.rows));
  if (meta.done >= 0) pair(kStepKeyDone, std::to_string(meta.done));
  line += line_feed;
  return line;
}
