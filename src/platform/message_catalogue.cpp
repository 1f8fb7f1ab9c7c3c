/*
 * Turns catalogue text into a table of messages by ID and back. Loading reads the whole file and
 * hands it to the parser, which checks the first line, then splits each entry at its first tab,
 * unescapes the text and converts it to UTF-16. One malformed line rejects the whole catalogue, so
 * a caller never gets a partial table. Writing escapes the same four characters that parsing
 * restores.
 */
#include "platform/message_catalogue.h"

#include <fstream>
#include <sstream>

namespace zel {

namespace {

constexpr std::string_view kMagic = "ZelCoreMySQLPHP message catalogue 1";

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<MessageTable> ParseMessageCatalogue(std::string_view content) {
  MessageTable table;
  size_t pos = 0;
  bool first = true;
  // With "<=", empty content still yields one empty line, which fails the first-line check.
  while (pos <= content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(pos, end - pos);
    // Accepts CRLF line ends; a carriage return that belongs to a text is written as an escape and
    // is not lost here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    if (first) {
      if (line != kMagic) return std::nullopt;
      first = false;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    size_t tab = line.find('\t');
    // At most five digits, so the ID stays below 100000 and cannot overflow before the range
    // check.
    if (tab == std::string_view::npos || tab == 0 || tab > 5) return std::nullopt;
    unsigned id = 0;
    for (char c : line.substr(0, tab)) {
      if (c < '0' || c > '9') return std::nullopt;
      id = id * 10 + static_cast<unsigned>(c - '0');
    }
    if (id == 0 || id > 65535 || table.count(id)) return std::nullopt;
    std::string_view raw = line.substr(tab + 1);
    auto text = Unescape(raw);
    // Checked here because FromUtf8 would quietly turn malformed bytes into U+FFFD.
    if (!text || !IsValidUtf8(*text)) return std::nullopt;
    table.emplace(id, FromUtf8(*text));
  }
  if (first) return std::nullopt;
  return table;
}

std::optional<MessageTable> LoadMessageCatalogue(const ZelString& path) {
  std::ifstream in(ToUtf8(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ParseMessageCatalogue(buffer.str());
}

std::string WriteMessageCatalogue(const MessageTable& table) {
  std::string out(kMagic);
  out += '\n';
  for (const auto& [id, text] : table) {
    out += std::to_string(id);
    out += '\t';
    // Escaping byte by byte cannot split a character, since multi-byte UTF-8 sequences hold only
    // bytes above 127.
    for (char c : ToUtf8(text)) {
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          out += c;
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace zel
