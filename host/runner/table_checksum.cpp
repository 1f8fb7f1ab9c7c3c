/*
 * Sums a table's rows into one checksum per column group, over texts that a MySQL server can
 * produce itself. Value turns a field into the server's text and feeds it to its group's CRC-32;
 * EndRow adds the CRCs to 128-bit sums, which Add merges and Sum prints. RowTextExpression spells
 * the same bytes in SQL, so its format and Value's must change together. Fields must come in
 * column order, with EndRow after the last one of a row. The number texts come from
 * ServerDoubleText and ServerDecimalText, for which NumberTextProbes lists samples.
 */
#include "host/runner/table_checksum.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "host/base/ascii_case.h"
#include "host/mapping/mysql_type_words.h"
#include "host/source/value_text.h"
#include "platform/text.h"
#include "script/script_quoting.h"

// kNotExact falls into kExact here, so the constructor, RowTextExpression and NumberSums test for
// it before they rely on the group.
ZelChecksumGroup GroupOf(ZelExactColumn kind) {
  switch (kind) {
    case ZelExactColumn::kDouble:
      return ZelChecksumGroup::kDouble;
    case ZelExactColumn::kDecimal:
      return ZelChecksumGroup::kDecimal;
    default:
      break;
  }
  return ZelChecksumGroup::kExact;
}

ZelExactColumn ExactColumnOf(const ZelMappedColumn& column) {
  const std::string word = AsciiUpper(column.type_word);
  if (IntegerRank(word) >= 0) return ZelExactColumn::kInteger;
  if (word == "VARCHAR" || word == "TINYTEXT" || word == "TEXT" || word == "MEDIUMTEXT" ||
      word == "LONGTEXT") {
    return ZelExactColumn::kText;
  }
  if (word == "VARBINARY" || word == "TINYBLOB" || word == "BLOB" || word == "MEDIUMBLOB" ||
      word == "LONGBLOB") {
    return ZelExactColumn::kBinary;
  }
  // Without a fraction of seconds in the type: with one, MySQL pads every value's fraction.
  if ((word == "DATE" || word == "DATETIME" || word == "TIME") && column.length == 0) {
    return ZelExactColumn::kDate;
  }
  // DOUBLE(M,D) gives every value with D digits after the point: not a rule of this file.
  if (word == "DOUBLE" && column.length == 0) return ZelExactColumn::kDouble;
  if (word == "DECIMAL") return ZelExactColumn::kDecimal;
  // A type that no test above takes is left out of the checksum.
  return ZelExactColumn::kNotExact;
}

ZelChecksumColumn ChecksumColumnOf(const ZelMappedColumn& column) {
  const ZelExactColumn kind = ExactColumnOf(column);
  return ZelChecksumColumn(kind, kind == ZelExactColumn::kDecimal ? column.scale : 0);
}

CZelTableChecksum::CZelTableChecksum(std::vector<ZelChecksumColumn> columns)
    : columns_(std::move(columns)) {
  for (const ZelChecksumColumn& c : columns_) {
    if (c.kind != ZelExactColumn::kNotExact) ++groups_[Index(GroupOf(c.kind))].columns;
  }
}

void CZelTableChecksum::Value(size_t column, bool is_null, std::string_view bytes) {
  // A column that does not count leaves no trace, not even the "N" of a null.
  if (!Counts(column)) return;
  const ZelChecksumColumn& c = columns_[column];
  // The CRC runs on through the row's fields, so their order matters.
  unsigned long& crc = groups_[Index(GroupOf(c.kind))].crc;
  auto add = [&crc](std::string_view piece) {
    // zlib counts in uInt: a piece of any size goes in slices.
    while (!piece.empty()) {
      const uInt size = static_cast<uInt>(std::min<size_t>(piece.size(), uInt{1} << 30));
      crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), size);
      piece.remove_prefix(size);
    }
  };
  if (is_null) {
    // No length precedes it, so null differs from an empty text, which gives "0:".
    add("N");
    return;
  }
  // `bytes` may come to point into `text` or `decimal`, so both must live until the last add().
  char text[kServerNumberTextBytes];
  std::string decimal;
  if (c.kind == ZelExactColumn::kDouble) {
    bytes = ServerDoubleText(bytes, text);
  } else if (c.kind == ZelExactColumn::kDecimal) {
    decimal = ServerDecimalText(bytes, c.scale);
    bytes = decimal;
  }
  // The length keeps neighbours apart: "ab", "c" gives "2:ab1:c", but "a", "bc" gives "1:a2:bc".
  // The last place of the array is kept for the colon.
  char length[24];
  char* end = std::to_chars(length, length + sizeof length - 1, bytes.size()).ptr;
  *end++ = ':';
  add(std::string_view(length, static_cast<size_t>(end - length)));
  add(bytes);
}

// Adding the row CRCs makes the sum independent of the order of rows, while equal rows still count
// each time.
void CZelTableChecksum::EndRow() {
  for (Group& g : groups_) {
    const uint64_t before = g.low;
    g.low += g.crc;
    // Unsigned addition wraps, so a sum below its old value means a carry into `high`.
    if (g.low < before) ++g.high;
    // The next row starts from a fresh CRC.
    g.crc = 0;
  }
}

// Merges finished rows only: a row of `other` without its EndRow still sits in `crc` and is not
// taken over.
void CZelTableChecksum::Add(const CZelTableChecksum& other) {
  for (size_t i = 0; i < kChecksumGroups; ++i) {
    Group& g = groups_[i];
    const uint64_t before = g.low;
    g.low += other.groups_[i].low;
    g.high += other.groups_[i].high + (g.low < before ? 1 : 0);
  }
}

std::string CZelTableChecksum::Sum(ZelChecksumGroup group) const {
  const Group& g = groups_[Index(group)];
  if (g.high == 0) return std::to_string(g.low);
  // high * 2^64 + low in decimal, by long division of the four 32-bit digits.
  uint32_t digits[4] = {static_cast<uint32_t>(g.high >> 32), static_cast<uint32_t>(g.high),
                        static_cast<uint32_t>(g.low >> 32), static_cast<uint32_t>(g.low)};
  std::string text;
  for (;;) {
    bool zero = true;
    uint64_t rest = 0;
    for (uint32_t& d : digits) {
      // `rest` is below 10, so the quotient fits in 32 bits again.
      const uint64_t value = (rest << 32) | d;
      d = static_cast<uint32_t>(value / 10);
      rest = value % 10;
      zero = zero && d == 0;
    }
    // Each pass yields the lowest decimal digit left, hence the insertion at the front: high 1,
    // low 0 (2^64) gives 6 first, then 1, and ends as 18446744073709551616.
    text.insert(text.begin(), static_cast<char>('0' + rest));
    if (zero) break;
  }
  return text;
}

// For one integer column `id` this gives CONCAT(IFNULL(CONCAT(LENGTH(`id`), ':', `id`), 'N')).
// CONCAT with a null argument is null, which IFNULL turns into Value's "N".
std::string RowTextExpression(const std::vector<std::string>& names,
                              const std::vector<ZelChecksumColumn>& columns,
                              ZelChecksumGroup group) {
  std::string parts;
  for (size_t i = 0; i < columns.size() && i < names.size(); ++i) {
    if (columns[i].kind == ZelExactColumn::kNotExact || GroupOf(columns[i].kind) != group) continue;
    std::string x = zel::ToUtf8(zel::BackquoteIdentifier(zel::FromUtf8(names[i])));
    // LENGTH counts bytes, so the text must be UTF-8 whatever the column's character set.
    if (columns[i].kind == ZelExactColumn::kText) x = "CONVERT(" + x + " USING utf8mb4)";
    if (!parts.empty()) parts += ", ";
    parts += "IFNULL(CONCAT(LENGTH(" + x + "), ':', " + x + "), 'N')";
  }
  // No column of this group: an empty string instead of an invalid CONCAT().
  if (parts.empty()) return "";
  return "CONCAT(" + parts + ")";
}

std::string_view NumberGroupType(ZelChecksumGroup group) {
  return group == ZelChecksumGroup::kDecimal ? "DECIMAL" : "DOUBLE";
}

// `checksum` must have been built from the same `columns`, since the names and the row text are
// chosen from them and the sum from it.
std::vector<ZelNumberSum> NumberSums(const std::vector<std::string>& names,
                                     const std::vector<ZelChecksumColumn>& columns,
                                     const CZelTableChecksum& checksum) {
  std::vector<ZelNumberSum> sums;
  for (ZelChecksumGroup group : {ZelChecksumGroup::kDouble, ZelChecksumGroup::kDecimal}) {
    if (!checksum.Has(group)) continue;
    ZelNumberSum sum;
    sum.group = group;
    for (size_t i = 0; i < columns.size() && i < names.size(); ++i) {
      if (columns[i].kind != ZelExactColumn::kNotExact && GroupOf(columns[i].kind) == group) {
        sum.columns.push_back(names[i]);
      }
    }
    sum.row_text = RowTextExpression(names, columns, group);
    sum.checksum = checksum.Sum(group);
    sums.push_back(std::move(sum));
  }
  return sums;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The shortest digits of a finite, non-zero `value` that read back as it, and the exponent e of
// d.ddd * 10^e.
struct ZelShortestDigits {
  bool negative = false;
  char digits[24] = {};
  size_t count = 0;
  int exponent = 0;
};

// 1234.5 is written as "1.2345e+03" and gives the digits "12345" with exponent 3.
ZelShortestDigits ShortestDigits(double value) {
  ZelShortestDigits d;
  char text[40];
  const char* end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const char* p = text;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  // "e+15", "e-07"
  if (p < end) {
    ++p;
    // from_chars takes a minus sign but no plus.
    if (*p == '+') ++p;
    std::from_chars(p, end, d.exponent);
  }
  return d;
}

// The text of a finite `value` by ServerDoubleText's rule, into `buffer`.
std::string_view DoubleText(double value, char (&buffer)[kServerNumberTextBytes]) {
  char* out = buffer;
  // True for -0.0 as well, which so loses its sign.
  if (value == 0) {
    *out++ = '0';
    return std::string_view(buffer, 1);
  }
  const ZelShortestDigits d = ShortestDigits(value);
  const int count = static_cast<int>(d.count);
  // The place of the point after the first `point` digits (0 or less: "0." and zeros first).
  const int point = d.exponent + 1;
  if (d.negative) *out++ = '-';
  // 1e14 has point 15 and is written out; 1e15 has point 16 and one digit, so it takes the
  // exponent form. 1234567890123456.8 also has point 16, but its 17 digits reach past the point
  // and keep it positional.
  if (point >= -14 && (point <= 15 || count > point)) {
    if (point <= 0) {
      *out++ = '0';
      *out++ = '.';
      // 0.00015 has point -3: three zeros after "0.", then "15".
      for (int i = 0; i < -point; ++i) *out++ = '0';
      for (int i = 0; i < count; ++i) *out++ = d.digits[i];
    } else {
      // Digits 12 with point 4 are filled up to "1200"; 125 with point 2 gives "12.5". A whole
      // number gets no point, as `i` stops before it.
      for (int i = 0; i < std::max(count, point); ++i) {
        if (i == point) *out++ = '.';
        *out++ = i < count ? d.digits[i] : '0';
      }
    }
  } else {
    *out++ = d.digits[0];
    if (count > 1) {
      *out++ = '.';
      for (int i = 1; i < count; ++i) *out++ = d.digits[i];
    }
    *out++ = 'e';
    // Writes neither a plus nor leading zeros: "1e15", "1.5e-7".
    out = std::to_chars(out, buffer + kServerNumberTextBytes, d.exponent).ptr;
  }
  return std::string_view(buffer, static_cast<size_t>(out - buffer));
}

}  // namespace

// Goes through a double, so "1.50" and "1.5" give one text. The result points into `buffer`, which
// must outlive it.
std::string_view ServerDoubleText(std::string_view literal,
                                  char (&buffer)[kServerNumberTextBytes]) {
  double value = 0;
  std::from_chars(literal.data(), literal.data() + literal.size(), value);
  return DoubleText(value, buffer);
}

std::string ServerDoubleText(double value) {
  char buffer[kServerNumberTextBytes];
  return std::string(DoubleText(value, buffer));
}

// Works on the digits as text, since a DECIMAL can hold more than any built-in number. The literal
// must be plain digits with an optional sign and point; an exponent is not understood.
std::string ServerDecimalText(std::string_view literal, int scale) {
  const bool negative = !literal.empty() && literal.front() == '-';
  if (negative || (!literal.empty() && literal.front() == '+')) literal.remove_prefix(1);
  const size_t dot = literal.find('.');
  std::string_view whole = literal.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : literal.substr(dot + 1);
  const size_t kept = static_cast<size_t>(std::max(scale, 0));
  // The digits of the value times 10^scale, rounded half away from zero.
  std::string digits(whole);
  digits.append(fraction.substr(0, std::min(kept, fraction.size())));
  if (fraction.size() < kept) digits.append(kept - fraction.size(), '0');
  // The first dropped digit alone decides, and the sign is kept apart: "-2.5" at scale 0 gives
  // "-3".
  if (fraction.size() > kept && fraction[kept] >= '5') {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // All digits were nines: "9.995" at scale 2 has "999", becomes "000", then "1000", and ends as
    // "10.00".
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  // At least one digit before the point, no zeros before it beyond that one.
  if (digits.size() < kept + 1) digits.insert(0, kept + 1 - digits.size(), '0');
  // ".5" at scale 2 was filled up to "050" and keeps its one zero; "0012.5" at scale 1 loses both.
  size_t lead = 0;
  while (lead + kept + 1 < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  // Tested after rounding, so "-0.004" at scale 2 gives "0.00".
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string text = negative && !zero ? "-" : "";
  text.append(digits, 0, digits.size() - kept);
  if (kept > 0) {
    text += '.';
    text.append(digits, digits.size() - kept, kept);
  }
  return text;
}

// Each probe holds a column type, a literal and the text expected for it, made by the functions
// that Value uses.
std::vector<ZelNumberProbe> NumberTextProbes() {
  std::vector<ZelNumberProbe> probes;
  const double doubles[] = {
      1e15,  // the first power of ten in exponent form
      0.0,
      -0.0,
      0.1,
      0.1 + 0.2,
      1e-5,
      1e14,
      999999999999999.9,
      1e16,
      1234567890123456.8,       // seventeen digits, the point within them
      9007199254740992.0,       // 2^53, an integer held as a real
      123456789012345680000.0,  // written as an integer beyond BIGINT
      1e-15,                    // the last power of ten in positional form
      1.2345678901234567e-15,   // the longest positional form
      1e-16,
      -1.5e-7,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
      std::numeric_limits<double>::min(),         // the smallest normal double
      std::numeric_limits<double>::denorm_min(),  // the smallest subnormal
      2.225073858507201e-308,                     // the largest subnormal
  };
  for (double value : doubles) {
    const std::string literal = RealText(value);
    char text[kServerNumberTextBytes];
    // Made from the literal rather than from `value`, to take the same way through parsing as a
    // field does.
    probes.push_back({"DOUBLE", literal, std::string(ServerDoubleText(literal, text))});
  }
  probes.push_back({"DOUBLE", "3", "3"});
  const struct {
    int precision;
    int scale;
    const char* value;
  } decimals[] = {
      {10, 2, "-0"},
      {10, 2, "0.5"},
      {12, 4, "-12.5"},
      {5, 0, "42"},
      {5, 2, "-0.004"},  // rounds to zero, without its sign
      {5, 2, "1.005"},
      {5, 2, "9.995"},  // rounds up into another digit
      {5, 0, "-2.5"},
      {30, 20, "0.00000000000000000001"},
      // 65 digits, the most of a DECIMAL, the last rounded away
      {65, 30, "-1234567890123456789012345678901234.1234567890123456789012345678905"},
  };
  for (const auto& d : decimals) {
    // The precision only names the type; the scale alone shapes the text, as "1.005" at scale 2
    // gives "1.01".
    probes.push_back(
        {"DECIMAL(" + std::to_string(d.precision) + "," + std::to_string(d.scale) + ")", d.value,
         ServerDecimalText(d.value, d.scale)});
  }
  return probes;
}
