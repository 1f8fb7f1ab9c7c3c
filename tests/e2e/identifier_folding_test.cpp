// The host's folding of names (host/mapping/identifier_folding.h) against the server's: its
// table is the server's lower case of every character of the BMP, and the server refuses a
// table of two columns whose names the host calls one, and takes columns whose names the host
// calls different, over every character.
//
// This test also makes the table: with the environment variable ZEL_WRITE_IDENTIFIER_FOLDING
// naming a file, it writes the source of host/mapping/identifier_fold_table.cpp there from what
// the server answers.
#include "host/mapping/identifier_folding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/sql_text.h"
#include "host/mapping/identifier_fold_table.h"
#include "platform/text.h"

namespace zel_e2e {
namespace {

// The characters a name can hold: the BMP without U+0000 and the surrogates.
bool NameCharacter(char32_t c) { return c > 0 && c <= 0xFFFF && (c < 0xD800 || c > 0xDFFF); }

std::string Utf8Of(char32_t c) { return zel::ToUtf8(ZelString(1, static_cast<char16_t>(c))); }

// The server's lower case of every name character under utf8mb3_general_ci, the collation it
// compares names by, where it differs from the character.
std::map<char16_t, char16_t> ServerFolds(const MariaDbServer& server) {
  const std::string rows = server.Query(
      "SELECT seq, HEX(CONVERT(LOWER(CONVERT(CONVERT(UNHEX(LPAD(HEX(seq), 4, '0')) USING ucs2) "
      "USING utf8mb3) COLLATE utf8mb3_general_ci) USING ucs2)) FROM seq_1_to_65535 "
      "WHERE seq < 55296 OR seq > 57343;");
  std::map<char16_t, char16_t> folds;
  for (const auto& row : SplitRows(rows)) {
    if (row.size() != 2) continue;
    const auto from = static_cast<char16_t>(std::stoul(row[0]));
    const auto to = static_cast<char16_t>(std::stoul(row[1], nullptr, 16));
    if (from != to) folds[from] = to;
  }
  return folds;
}

// The source of identifier_fold_table.cpp for `folds`.
std::string FoldTableSource(const std::map<char16_t, char16_t>& folds, const std::string& server) {
  std::string text =
      "// The lower case of every character of the BMP that has one, as MySQL and MariaDB fold\n"
      "// names (utf8mb3_general_ci). Made by the end-to-end test\n"
      "// IdentifierFoldingTest.TheTableIsTheServers with the environment variable\n"
      "// ZEL_WRITE_IDENTIFIER_FOLDING naming this file: it asks the server for\n"
      "// LOWER(CONVERT(c USING utf8mb3) COLLATE utf8mb3_general_ci) of every character c from\n"
      "// U+0001 to U+FFFF but the surrogates and keeps those that change.\n"
      "// Made with MariaDB " +
      server +
      ".\n"
      "#include \"host/mapping/identifier_fold_table.h\"\n\n"
      "const ZelIdentifierFold kIdentifierFolds[] = {\n";
  int in_line = 0;
  for (const auto& [from, to] : folds) {
    char pair[32];
    std::snprintf(pair, sizeof pair, "{0x%04X, 0x%04X},", static_cast<unsigned>(from),
                  static_cast<unsigned>(to));
    text += in_line == 0 ? "    " : " ";
    text += pair;
    if (++in_line == 5) {
      text += "\n";
      in_line = 0;
    }
  }
  if (in_line != 0) text += "\n";
  text +=
      "};\nconst size_t kIdentifierFoldCount = sizeof kIdentifierFolds / sizeof "
      "kIdentifierFolds[0];\n";
  return text;
}

// Runs `statements` (each one statement without its semicolon, handed over in hexadecimal) in
// one block that counts those refused with "Duplicate column name" instead of stopping there.
int CountDuplicateColumnRefusals(const MariaDbServer& server,
                                 const std::vector<std::string>& statements) {
  std::string sql =
      "SET @refused = 0;\nDELIMITER //\nBEGIN NOT ATOMIC\n"
      "  DECLARE CONTINUE HANDLER FOR 1060 SET @refused = @refused + 1;\n";
  for (const std::string& statement : statements) {
    sql += "  EXECUTE IMMEDIATE CONVERT(UNHEX('";
    sql += ToHex(statement);
    sql += "') USING utf8mb4);\n";
  }
  sql += "END//\nDELIMITER ;\nSELECT @refused;\n";
  return std::stoi(server.Query(sql));
}

class IdentifierFoldingTest : public E2eTest {};

TEST_F(IdentifierFoldingTest, TheTableIsTheServers) {
  const std::map<char16_t, char16_t> server_folds = ServerFolds(*server_);
  ASSERT_GT(server_folds.size(), 500u);
  if (const char* path = std::getenv("ZEL_WRITE_IDENTIFIER_FOLDING")) {
    std::ofstream out(path, std::ios::binary);
    out << FoldTableSource(server_folds, server_->version());
    ASSERT_TRUE(out.good()) << path;
  }
  std::map<char16_t, char16_t> host_folds;
  for (size_t i = 0; i < kIdentifierFoldCount; ++i) {
    host_folds[kIdentifierFolds[i].from] = kIdentifierFolds[i].to;
  }
  EXPECT_EQ(host_folds, server_folds);
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    if (!NameCharacter(c)) continue;
    auto it = server_folds.find(static_cast<char16_t>(c));
    ASSERT_EQ(FoldIdentifierCharacter(c), it == server_folds.end() ? c : it->second)
        << static_cast<unsigned>(c);
  }
}

// Two columns named c + "x" and its fold + "x", for every character c that folds to another:
// the server refuses each such table.
TEST_F(IdentifierFoldingTest, NamesTheHostCallsOneAreRefused) {
  std::vector<std::string> statements;
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    if (!NameCharacter(c) || FoldIdentifierCharacter(c) == c) continue;
    std::string table = "p";
    table += std::to_string(static_cast<unsigned>(c));
    std::string statement = "CREATE TABLE ";
    statement += Backquoted(table);
    statement += " (";
    statement += Backquoted(Utf8Of(c) + "x");
    statement += " INT, ";
    statement += Backquoted(Utf8Of(FoldIdentifierCharacter(c)) + "x");
    statement += " INT)";
    statements.push_back(std::move(statement));
  }
  ASSERT_GT(statements.size(), 500u);
  EXPECT_EQ(CountDuplicateColumnRefusals(*server_, statements),
            static_cast<int>(statements.size()));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                 "DATABASE();"),
            "0\n");
  // The pairs of the host's sentences, whole names.
  EXPECT_EQ(FoldIdentifier(std::string("\xCE\xA3x")), FoldIdentifier(std::string("\xCF\x83x")));
  EXPECT_EQ(FoldIdentifier(std::string("\xD0\x96"
                                       "a")),
            FoldIdentifier(std::string("\xD0\xB6"
                                       "a")));
}

// One column for each class of characters that the host folds alike, a thousand to a table:
// the server takes every table, so no two names the host calls different are one for it.
TEST_F(IdentifierFoldingTest, NamesTheHostCallsDifferentAreTaken) {
  std::map<char32_t, char32_t> representative;  // by fold
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    if (NameCharacter(c)) representative.emplace(FoldIdentifierCharacter(c), c);
  }
  std::vector<std::string> statements;
  std::string columns;
  int count = 0, tables = 0;
  auto flush = [&] {
    std::string table = "d";
    table += std::to_string(++tables);
    std::string statement = "CREATE TABLE ";
    statement += Backquoted(table);
    statement += " (";
    statement += columns;
    statement += ") ENGINE=InnoDB";
    statements.push_back(std::move(statement));
    columns.clear();
    count = 0;
  };
  for (const auto& [fold, c] : representative) {
    if (count) columns += ", ";
    columns += Backquoted(Utf8Of(c) + "x") + " TINYINT";
    if (++count == 1000) flush();
  }
  if (count) flush();
  EXPECT_EQ(CountDuplicateColumnRefusals(*server_, statements), 0);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                 "DATABASE();"),
            std::to_string(tables) + "\n");
  // Letters that share an upper case but not a lower one stay two names (the long s and s).
  EXPECT_NE(FoldIdentifier(std::string("\xC5\xBFx")), FoldIdentifier(std::string("sx")));
}

}  // namespace
}  // namespace zel_e2e
