/*
 * Turns the text of a declared column type into a family, rank, length, scale and unsigned flag.
 * The text is trimmed and upper-cased first, so later steps compare plain capitals. Numbers come
 * from the parentheses, and the family comes from the words before them, looked up in a fixed
 * table. Decimal limits are applied after that lookup, and SQLite's affinity rules settle what the
 * table leaves open.
 */
#include "host/mapping/declared_type.h"

#include <algorithm>
#include <vector>

#include "host/base/ascii_case.h"
#include "host/source/sqlite_affinity.h"
#include "platform/text.h"

namespace {

// Skips blanks, then reads digits and leaves `*pos` just past them, so the caller can look for a
// comma there. Returns -1 when no digit follows, which keeps a missing number apart from a written
// 0.
int ReadNumber(const std::string& text, size_t* pos) {
  while (*pos < text.size() && text[*pos] == ' ') ++*pos;
  int value = 0;
  bool any = false;
  while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
    value = std::min(value * 10 + (text[*pos] - '0'), 1000000000);
    ++*pos;
    any = true;
  }
  return any ? value : -1;
}

}  // namespace

ZelDeclaredType ParseDeclaredType(std::string_view declared_type) {
  ZelDeclaredType d;
  d.text = AsciiUpper(zel::ToAscii(zel::Trim(zel::FromUtf8(declared_type))));
  // Without a parenthesis `find` gives npos, and `substr` then takes the whole text.
  std::string head = d.text.substr(0, d.text.find('('));
  size_t open = d.text.find('(');
  if (open != std::string::npos) {
    size_t pos = open + 1;
    int first = ReadNumber(d.text, &pos);
    if (first >= 0) {
      d.length = first;
      while (pos < d.text.size() && d.text[pos] == ' ') ++pos;
      if (pos < d.text.size() && d.text[pos] == ',') {
        ++pos;
        int second = ReadNumber(d.text, &pos);
        if (second >= 0) d.scale = second;
      }
    }
  }
  // Searched in the whole text, not in `head`: in "DECIMAL(10,2) UNSIGNED" the word comes after
  // the parentheses.
  d.is_unsigned = d.text.find("UNSIGNED") != std::string::npos;
  // The words of the head.
  std::vector<std::string> words;
  for (size_t i = 0; i < head.size();) {
    while (i < head.size() && head[i] == ' ') ++i;
    size_t start = i;
    while (i < head.size() && head[i] != ' ') ++i;
    if (i > start) words.push_back(head.substr(start, i - start));
  }
  auto has = [&](const char* word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  std::string first = words.empty() ? "" : words.front();
  // "UNSIGNED INT" is looked up as INT.
  if (first == "UNSIGNED" && words.size() > 1) first = words[1];

  struct Word {
    const char* word;
    ZelTypeFamily family;
    int rank;
  };
  // Entries match a whole word. CHAR and VARCHAR are absent on purpose of the lookup: they get
  // kChar from their text affinity below, with the length already read.
  static const Word kWords[] = {
      {"TINYINT", ZelTypeFamily::kInteger, 0},     {"SMALLINT", ZelTypeFamily::kInteger, 1},
      {"INT2", ZelTypeFamily::kInteger, 1},        {"MEDIUMINT", ZelTypeFamily::kInteger, 2},
      {"INT", ZelTypeFamily::kInteger, 3},         {"INT4", ZelTypeFamily::kInteger, 3},
      {"INTEGER", ZelTypeFamily::kInteger, 4},     {"BIGINT", ZelTypeFamily::kInteger, 4},
      {"INT8", ZelTypeFamily::kInteger, 4},        {"BOOL", ZelTypeFamily::kBool, 0},
      {"BOOLEAN", ZelTypeFamily::kBool, 0},        {"YEAR", ZelTypeFamily::kYear, 0},
      {"DECIMAL", ZelTypeFamily::kDecimal, 0},     {"NUMERIC", ZelTypeFamily::kDecimal, 0},
      {"DEC", ZelTypeFamily::kDecimal, 0},         {"FIXED", ZelTypeFamily::kDecimal, 0},
      {"REAL", ZelTypeFamily::kReal, 0},           {"DOUBLE", ZelTypeFamily::kReal, 0},
      {"FLOAT", ZelTypeFamily::kReal, 0},          {"DATE", ZelTypeFamily::kDate, 0},
      {"DATETIME", ZelTypeFamily::kDateTime, 0},   {"TIMESTAMP", ZelTypeFamily::kDateTime, 0},
      {"TIME", ZelTypeFamily::kTime, 0},           {"TINYTEXT", ZelTypeFamily::kTextWord, 0},
      {"TEXT", ZelTypeFamily::kTextWord, 1},       {"CLOB", ZelTypeFamily::kTextWord, 1},
      {"MEDIUMTEXT", ZelTypeFamily::kTextWord, 2}, {"LONGTEXT", ZelTypeFamily::kTextWord, 3},
      {"BINARY", ZelTypeFamily::kBinary, 0},       {"VARBINARY", ZelTypeFamily::kBinary, 0},
      {"TINYBLOB", ZelTypeFamily::kBlobWord, 0},   {"BLOB", ZelTypeFamily::kBlobWord, 1},
      {"MEDIUMBLOB", ZelTypeFamily::kBlobWord, 2}, {"LONGBLOB", ZelTypeFamily::kBlobWord, 3},
  };
  for (const Word& w : kWords) {
    if (first == w.word) {
      d.family = w.family;
      d.rank = w.rank;
      break;
    }
  }
  // "UNSIGNED BIG INT" leaves BIG as the looked-up word, which the table lacks.
  if (has("BIG") && has("INT")) d.family = ZelTypeFamily::kInteger, d.rank = 4;  // UNSIGNED BIG INT
  // Must run before the clamp, which would turn a length of 0 into a precision of 1.
  if (d.family == ZelTypeFamily::kDecimal && d.length <= 0) d.family = ZelTypeFamily::kNumeric;
  if (d.family == ZelTypeFamily::kDecimal) {
    d.length = std::clamp(d.length, 1, 65);
    // Uses the precision already clamped: (70,40) becomes (65,30), and (5,9) becomes (5,5).
    d.scale = std::clamp(d.scale, 0, std::min(30, d.length));
  }
  // Empty text stays kNone, so a column without a type is not given one by affinity.
  if (d.family == ZelTypeFamily::kNone && !d.text.empty()) {
    switch (AffinityOf(d.text)) {
      case ZelAffinity::kInteger:
        d.family = ZelTypeFamily::kInteger;
        // The name gives no known size, so the widest rank is taken.
        d.rank = 4;
        break;
      case ZelAffinity::kText:
        d.family = ZelTypeFamily::kChar;
        break;
      case ZelAffinity::kBlob:
        d.family = ZelTypeFamily::kBlobWord;
        d.rank = 1;
        break;
      case ZelAffinity::kReal:
        d.family = ZelTypeFamily::kReal;
        break;
      case ZelAffinity::kNumeric:
        d.family = ZelTypeFamily::kOther;
        break;
    }
  }
  return d;
}
