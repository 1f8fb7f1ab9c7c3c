/*
 * Checks that the lookup of MySQL character set names ignores letter case but otherwise demands an
 * exact match, and that a refused name gets one fixed explanation.
 */
#include "host/mapping/character_set.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CharacterSetTest, KnowsTheCharacterSetsOfMySQL) {
  EXPECT_EQ(MySQLCharacterSets().size(), 42u);
  for (std::string_view name : MySQLCharacterSets()) {
    EXPECT_TRUE(IsMySQLCharacterSet(name)) << name;
    EXPECT_EQ(CharacterSetProblem(name), "") << name;
  }
  for (const char* name : {"UTF8MB4", "Latin1", "utf8MB3", "GB18030", "cp932", "utf16le"}) {
    EXPECT_TRUE(IsMySQLCharacterSet(name)) << name;
  }
  for (const char* name : {"", "utf8mb5", "latin1 ", " latin1", "latin1 COMMENT='x'", "utf-8",
                           "latin1;", "default", "latin1\n", "utf8mb4_unicode_ci"}) {
    EXPECT_FALSE(IsMySQLCharacterSet(name)) << name;
    EXPECT_EQ(CharacterSetProblem(name),
              "is not a character set that MySQL knows (such as utf8mb4, latin1 or ascii)");
  }
  // The explicit length keeps the NUL in the view; built from a plain literal, it would end at
  // latin1 and be accepted.
  EXPECT_FALSE(IsMySQLCharacterSet(std::string_view("latin1\0", 7)));
}

}  // namespace
