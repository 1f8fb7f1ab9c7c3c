/*
 * Checks that CheckMySQLName answers an empty text for a name MySQL takes, and a sentence for the
 * user otherwise.
 */
#include "host/mapping/mysql_names.h"

#include <gtest/gtest.h>

namespace {

TEST(MySQLNameTest, RefusesNamesMySQLDoesNotTake) {
  EXPECT_EQ(CheckMySQLName("price", "column", "item"), "");
  EXPECT_EQ(CheckMySQLName(std::string(64, 'n'), "table", ""), "");
  EXPECT_EQ(CheckMySQLName(std::string(65, 'n'), "table", ""),
            "The table \"" + std::string(65, 'n') +
                "\" has a name longer than MySQL's 64 "
                "characters.");
  EXPECT_EQ(CheckMySQLName("a ", "column", "t"),
            "The column \"a \" of the table \"t\" has a name ending with a blank, which MySQL does "
            "not take.");
  EXPECT_EQ(CheckMySQLName("", "column", "t"),
            "A column of the table \"t\" has an empty name, which MySQL does not take.");
  // U+1F600 lies beyond U+FFFF, which MySQL takes in no identifier, quoted or not.
  EXPECT_NE(CheckMySQLName("x\xf0\x9f\x98\x80", "index", "t"), "");
  // The explicit length 3 keeps the NUL inside the view.
  EXPECT_NE(CheckMySQLName(std::string_view("a\0b", 3), "view", ""), "");
}

}  // namespace
