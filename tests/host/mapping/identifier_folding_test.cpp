/*
 * Checks that folding makes two names equal just where the server would compare them as one, and
 * that a CZelIdentifierSpace reports a clash between claimed names. The fold drops letter case but
 * keeps accents and trailing blanks apart. The space remembers its claims, so the order of calls
 * in the second test decides which object a message names first.
 */
#include "host/mapping/identifier_folding.h"

#include <gtest/gtest.h>

namespace {

TEST(IdentifierFoldingTest, FoldsAsTheServerComparesNames) {
  struct Case {
    const char* a;
    const char* b;
    bool one;
  };
  for (const Case& c : std::vector<Case>{
           {"Name", "nAME", true},
           {"\xCE\xA3x", "\xCF\x83x", true},  // Σx, σx
           {"\xD0\x96"
            "a",
            "\xD0\xB6"
            "a",
            true},                                  // Жa, жa
           {"\xC3\x84pfel", "\xC3\xA4pfel", true},  // Äpfel, äpfel
           {"\xC3\x84pfel", "Apfel", false},        // accents count
           {"stra\xC3\x9F"
            "e",
            "strasse", false},          // ß is not ss
           {"\xC5\xBFx", "sx", false},  // the long s is its own letter
           {"a", "a ", false},
           {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", false},  // beyond U+FFFF: unchanged
       }) {
    // Only the equality of the folded forms is tested here, not which letter case they end up in.
    // The checks after the loop settle that: capital and small sigma both give the small one,
    // U+03C3.
    EXPECT_EQ(FoldIdentifier(std::string(c.a)) == FoldIdentifier(std::string(c.b)), c.one)
        << c.a << " " << c.b;
  }
  EXPECT_EQ(FoldIdentifierCharacter(U'\u03A3'), U'\u03C3');
  EXPECT_EQ(FoldIdentifierCharacter(U'\u03C3'), U'\u03C3');
  EXPECT_EQ(FoldIdentifierCharacter(U'7'), U'7');
  // The byte FF cannot occur in UTF-8, so the whole string comes back unchanged: even the ASCII A
  // behind it is not folded.
  EXPECT_EQ(FoldIdentifier(std::string("\xFF"
                                       "A")),
            "\xFF"
            "A");  // not UTF-8: as it is
  EXPECT_EQ(FoldIdentifier(ZelStringView(u"\u0416A")), u"\u0436a");
}

TEST(IdentifierFoldingTest, ASpaceNamesBothObjectsOfOneName) {
  CZelIdentifierSpace columns;
  EXPECT_EQ(columns.Claim("x_y", "The column \"x:y\" of the table \"t\""), "");
  EXPECT_EQ(columns.Claim("\xCE\xA3x", "The column \"\xCE\xA3x\" of the table \"t\""), "");
  // The spelling is the same as in the first claim, so the message quotes it once. The second
  // description starts in lower case because it stands in mid-sentence.
  EXPECT_EQ(columns.Claim("x_y", "The column \"x_y\" of the table \"t\""),
            "The column \"x:y\" of the table \"t\" and the column \"x_y\" of the table \"t\" are "
            "both written as \"x_y\".");
  // The spellings differ but both fold to the small sigma and x, so the message quotes both and
  // gives the reason for the clash.
  EXPECT_EQ(columns.Claim("\xCF\x83x", "The column \"\xCF\x83x\" of the table \"t\""),
            "The column \"\xCE\xA3x\" of the table \"t\" and the column \"\xCF\x83x\" of the "
            "table \"t\" are written as \"\xCE\xA3x\" and \"\xCF\x83x\", which MySQL takes as one "
            "name: it compares names without letter case.");
  // It folds to x_y2, which differs from x_y, so the name is still free.
  EXPECT_EQ(columns.Claim("X_Y2", "The column \"X_Y2\" of the table \"t\""), "");
}

}  // namespace
