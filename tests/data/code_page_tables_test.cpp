/*
 * Checks the compiled tables that ByteToUnicodeTable returns against three sources: the output of
 * the generator script, iconv, and values written out by hand. The generator check runs the script
 * through a pipe, parses one table per line and compares every unit with the compiled table of the
 * same number. The iconv check is parameterised by encoding number and charset name, and converts
 * one byte at a time. The tests share no state, but the first needs ZEL_SOURCE_DIR in the
 * environment and python3 on the path.
 */
#include "data/code_page_tables.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "data/encoding.h"

namespace zel {
namespace {

// One line of the dump: a decimal encoding number, a name without blanks, then the units in
// hexadecimal, the unit for byte b at index b.
struct GeneratedTable {
  uint32_t encoding;
  std::string name;
  std::vector<char16_t> units;
};

// The tables as scripts/gen-code-pages makes them now (its --dump form).
std::vector<GeneratedTable> RunGenerator(std::string& error) {
  const char* root = std::getenv("ZEL_SOURCE_DIR");
  if (!root) {
    error = "ZEL_SOURCE_DIR is not set";
    return {};
  }
  // The apostrophes keep a source path with blanks in it one word for the shell that popen starts.
  std::string command = std::string("python3 '") + root + "/scripts/gen-code-pages' --dump";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    error = "cannot run " + command;
    return {};
  }
  std::string out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  // The exit status is known only once the pipe is closed. A script that fails halfway may have
  // printed some tables, so its output is dropped rather than compared.
  if (pclose(pipe) != 0) {
    error = "the generator failed";
    return {};
  }
  std::vector<GeneratedTable> tables;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    GeneratedTable t;
    fields >> t.encoding >> t.name;
    // Cells are read as text first because they are hexadecimal without being marked so: "20AC"
    // becomes 0x20AC.
    std::string cell;
    while (fields >> cell) t.units.push_back(static_cast<char16_t>(std::stoul(cell, nullptr, 16)));
    tables.push_back(std::move(t));
  }
  return tables;
}

TEST(CodePageTablesTest, MatchTheGeneratorOutput) {
  std::string error;
  std::vector<GeneratedTable> tables = RunGenerator(error);
  ASSERT_TRUE(error.empty()) << error;
  // Encoding 2, the 25 sets 3 to 26 and latin1 (as 0, the number without a table).
  ASSERT_EQ(tables.size(), 26u);
  for (const GeneratedTable& t : tables) {
    // Must hold before the loop below, which indexes units with all 256 byte values.
    ASSERT_EQ(t.units.size(), 256u) << t.name;
    const char16_t* compiled = ByteToUnicodeTable(t.encoding);
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(compiled[b], t.units[b]) << t.name << " byte " << b;
    }
  }
}

// Cross-check of the sets taken from iconv against iconv(3) itself.
struct IconvSet {
  uint32_t encoding;
  const char* charset;
};

// GoogleTest prints the parameter of a failed case with this operator; it finds it because it
// stands in the namespace of IconvSet.
std::ostream& operator<<(std::ostream& os, const IconvSet& s) {
  return os << s.encoding << " " << s.charset;
}

class CodePageTableAgainstIconv : public testing::TestWithParam<IconvSet> {};

TEST_P(CodePageTableAgainstIconv, EveryByteConvertsTheSame) {
  const IconvSet& set = GetParam();
  iconv_t cd = iconv_open("UTF-16LE", set.charset);
  // iconv_open reports a charset it does not know with -1 cast to iconv_t, not with null.
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << set.charset;
  const char16_t* table = ByteToUnicodeTable(set.encoding);
  for (int b = 1; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* in_p = &in;
    size_t in_left = 1;
    char* out_p = reinterpret_cast<char*>(out);
    size_t out_left = sizeof out;
    // With null buffers iconv returns to its initial state, so a byte that failed leaves nothing
    // behind for the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    char16_t expected = 0;
    // A byte that iconv rejects, or that does not give exactly one UTF-16 unit, is expected as 0,
    // the tables' mark for no character.
    if (r != static_cast<size_t>(-1) && sizeof out - out_left == 2) {
      // UTF-16LE puts the low byte first: 0xAC, 0x20 gives 0x20AC.
      expected = static_cast<char16_t>(out[0] | (out[1] << 8));
    }
    EXPECT_EQ(table[b], expected) << set.charset << " byte " << b;
  }
  iconv_close(cd);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, CodePageTableAgainstIconv,
    testing::Values(IconvSet{3, "ISO-8859-2"}, IconvSet{4, "ISO-8859-9"},
                    IconvSet{5, "ISO-8859-13"}, IconvSet{8, "CP1250"}, IconvSet{9, "CP1251"},
                    IconvSet{10, "CP1256"}, IconvSet{11, "CP1257"}, IconvSet{12, "CP850"},
                    IconvSet{13, "CP852"}, IconvSet{14, "CP866"}, IconvSet{17, "ISO-8859-7"},
                    IconvSet{18, "ISO-8859-8"}, IconvSet{19, "HP-ROMAN8"}, IconvSet{21, "KOI8-R"},
                    IconvSet{22, "KOI8-R"}, IconvSet{23, "MAC-CENTRALEUROPE"},
                    IconvSet{24, "MACINTOSH"}, IconvSet{26, "CP874"}, IconvSet{0, "ISO-8859-1"},
                    IconvSet{999, "ISO-8859-1"}),
    [](const testing::TestParamInfo<IconvSet>& info) {
      // The number keeps the names apart where a charset occurs twice, as KOI8-R does: "21_KOI8_R"
      // and "22_KOI8_R".
      return test::CaseName(std::to_string(info.param.encoding) + " " + info.param.charset);
    });

TEST(CodePageTablesTest, KeepTheExceptions) {
  // ascii: 0 to 126 are themselves, 127 and above have no character.
  const char16_t* ascii = ByteToUnicodeTable(kEncodingAscii);
  EXPECT_EQ(ascii[126], u'~');
  for (int b = 127; b < 256; ++b) EXPECT_EQ(ascii[b], 0) << b;
  // koi8u is read with the KOI8-R table.
  EXPECT_EQ(ByteToUnicodeTable(kEncodingKoi8u), ByteToUnicodeTable(kEncodingKoi8r));
  // swe7 is 7-bit Swedish.
  const char16_t* swe7 = ByteToUnicodeTable(kEncodingSwe7);
  // Some ASCII punctuation gives way to Swedish letters: 0x5B, "[" in ASCII, is Ä here, while 0x24
  // stays the dollar sign.
  EXPECT_EQ(swe7[0x5B], u'\u00c4');
  EXPECT_EQ(swe7[0x7D], u'\u00e5');
  EXPECT_EQ(swe7[0x24], u'$');
  for (int b = 127; b < 256; ++b) EXPECT_EQ(swe7[b], 0) << b;
  // tis620 as Windows code page 874, with the euro sign at 0x80.
  EXPECT_EQ(ByteToUnicodeTable(kEncodingTis620)[0x80], u'\u20ac');
  EXPECT_EQ(ByteToUnicodeTable(kEncodingTis620)[0xA1], u'\u0e01');
  // The system ANSI code page is Windows-1252, its undefined bytes as Windows maps them.
  const char16_t* ansi = ByteToUnicodeTable(kEncodingAnsi);
  EXPECT_EQ(ansi[0x80], u'\u20ac');
  EXPECT_EQ(ansi[0x81], u'\u0081');
  EXPECT_EQ(ansi[0x9D], u'\u009d');
  // MySQL's own definitions of the sets iconv lacks or has otherwise.
  EXPECT_EQ(ByteToUnicodeTable(kEncodingArmscii8)[0xA1], u'\u2741');
  EXPECT_EQ(ByteToUnicodeTable(kEncodingDec8)[0xA0], u'\u00a0');
  EXPECT_EQ(ByteToUnicodeTable(kEncodingDec8)[0xA4], 0);
  EXPECT_EQ(ByteToUnicodeTable(kEncodingGeostd8)[0xC0], u'\u10d0');
  EXPECT_EQ(ByteToUnicodeTable(kEncodingKeybcs2)[0x80], u'\u010c');
  // Unknown numbers read as latin1.
  EXPECT_EQ(ByteToUnicodeTable(12345)[0x80], u'\u0080');
  // Compares pointers: an unknown number gets the very table of 0, not an equal copy.
  EXPECT_EQ(ByteToUnicodeTable(12345), ByteToUnicodeTable(0));
}

}  // namespace
}  // namespace zel
