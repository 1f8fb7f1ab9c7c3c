#include "host/mapping/general_ci_collation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PairCase {
  const char* a;
  const char* b;
  bool equal;  // as MariaDB 10.11 compares them under utf8mb4_general_ci
};

// Pairs compared on the server (SELECT 'a' = 'b' COLLATE utf8mb4_general_ci): letter case of
// every script, accents, blanks at the end (but not tabs, nor blanks at the start), ligatures
// and expansions that this collation does not make, and characters beyond U+FFFF.
TEST(GeneralCiCollationTest, EqualsWhatTheServerTakesAsOne) {
  for (const PairCase& c : {
           PairCase{"a", "A", true},
           PairCase{"\xC3\xA9", "E", true},  // é
           PairCase{"\xC3\x9F", "s", true},  // ß
           PairCase{"\xC3\x9F", "ss", false},
           PairCase{"a", "a ", true},
           PairCase{"a", "a  ", true},
           PairCase{"a", "a\t", false},
           PairCase{" a", "a", false},
           PairCase{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", true},  // two emoji
           PairCase{"\xF0\x9F\x98\x80", "\xEF\xBF\xBD", true},      // and U+FFFD
           PairCase{"\xCE\xA3x", "\xCF\x83x", true},                // Σx, σx
           PairCase{"\xCF\x82", "\xCE\xA3", true},                  // ς, Σ
           PairCase{"\xD0\x96"
                    "a",
                    "\xD0\xB6"
                    "a",
                    true},                          // Жa, жa
           PairCase{"\xC3\xA6", "ae", false},       // æ
           PairCase{"\xC2\xB5", "\xCE\x9C", true},  // µ, Μ
           PairCase{"\xC4\xB1", "I", true},         // ı
           PairCase{"\xC3\xB8", "o", false},        // ø
           PairCase{"\xC7\x85", "\xC7\x84", true},  // ǅ, Ǆ
           PairCase{"abc", "abd", false},
       }) {
    EXPECT_EQ(GeneralCiKey(c.a) == GeneralCiKey(c.b), c.equal) << c.a << " / " << c.b;
  }
}

struct WeightCase {
  char32_t character;
  char16_t weight;  // WEIGHT_STRING on MariaDB 10.11
};

TEST(GeneralCiCollationTest, WeighsCharactersAsTheServerDoes) {
  for (const WeightCase& c :
       {WeightCase{U'a', u'A'}, WeightCase{U'Z', u'Z'}, WeightCase{U'\u00E5', u'A'},
        WeightCase{U'\u0142', 0x0141}, WeightCase{U'\u0451', 0x0415}, WeightCase{U'\uFF41', 0xFF21},
        WeightCase{U'\u4E2D', 0x4E2D}, WeightCase{U'\U0001F600', 0xFFFD}}) {
    EXPECT_EQ(GeneralCiWeight(c.character), c.weight) << static_cast<uint32_t>(c.character);
  }
  EXPECT_EQ(GeneralCiKey("aB "), std::string("\0A\0B", 4));
}

}  // namespace
