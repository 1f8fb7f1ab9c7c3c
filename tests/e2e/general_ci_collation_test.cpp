// The host's weights of utf8mb4_general_ci (host/mapping/general_ci_collation.h), which decide
// whether a unique key over a NOCASE column keeps that collation, against the server's: the
// weight of every character of the BMP, and texts that the host takes as one or as two.
#include "host/mapping/general_ci_collation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/sql_text.h"

namespace zel_e2e {
namespace {

class GeneralCiCollationTest : public E2eTest {};

TEST_F(GeneralCiCollationTest, EveryCharacterWeighsAsOnTheServer) {
  const std::string rows = server_->Query(
      "SELECT seq, HEX(WEIGHT_STRING(CONVERT(CHAR(seq USING utf32) USING utf8mb4) COLLATE "
      "utf8mb4_general_ci)) FROM seq_0_to_65535 WHERE seq < 55296 OR seq > 57343;");
  size_t characters = 0;
  std::vector<std::string> differences;
  for (const auto& row : SplitRows(rows)) {
    if (row.size() != 2) continue;
    ++characters;
    const auto c = static_cast<char32_t>(std::stoul(row[0]));
    const auto weight = static_cast<char16_t>(std::stoul(row[1], nullptr, 16));
    if (GeneralCiWeight(c) != weight && differences.size() < 20) {
      differences.push_back(row[0] + ": server " + row[1]);
    }
  }
  EXPECT_EQ(characters, 65536u - 2048u);
  EXPECT_EQ(differences, std::vector<std::string>{});
}

// Texts that differ in accents, letter case of several scripts, blanks at the end, characters
// beyond U+FFFF: equal for the host exactly when the server's comparison says so.
TEST_F(GeneralCiCollationTest, TextsAreOneExactlyWhenTheServerSaysSo) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Jose", "Jos\xC3\xA9"},
      {"a", "A  "},
      {"a", "a\t"},
      {"\xC3\x9F", "ss"},
      {"\xCE\xA3x", "\xCF\x83x"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"},
      {"\xC3\xA6", "ae"},
      {"stra\xC3\x9F"
       "e",
       "STRASSE"},
      {"\xC4\xB0", "i"},
      {" a", "a"}};
  for (const auto& [a, b] : pairs) {
    const std::string answer =
        server_->Query("SELECT " + MariaDbServer::SqlLiteral(a) + " = " +
                       MariaDbServer::SqlLiteral(b) + " COLLATE utf8mb4_general_ci;");
    EXPECT_EQ(GeneralCiKey(a) == GeneralCiKey(b), answer == "1\n") << a << " / " << b;
  }
}

}  // namespace
}  // namespace zel_e2e
