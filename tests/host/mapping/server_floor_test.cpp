/*
 * Checks how a text such as "mysql-5.7.9,mariadb-10.2.2" becomes the oldest servers to write for,
 * and what those servers allow. ParseServerFloor gives a floor with one version for each vendor
 * named, or nothing for a text it refuses. The questions asked of a floor are then answered for
 * its vendors together, so one old server is enough to turn a feature off.
 */
#include "host/mapping/server_floor.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerFloorTest, ReadsOneOrBothVendors) {
  struct Case {
    const char* text;
    std::optional<ZelServerVersion> mysql, mariadb;
  };
  // Parts left out count as 0, so "mysql-5.6" is 5.6.0; the vendors may come in either order and
  // letter case, and one that is not named stays empty.
  for (const Case& c : std::vector<Case>{
           {"mysql-5.7.9,mariadb-10.2.2", ZelServerVersion{5, 7, 9}, ZelServerVersion{10, 2, 2}},
           {"mariadb-10.1,mysql-5.6", ZelServerVersion{5, 6, 0}, ZelServerVersion{10, 1, 0}},
           {"MySQL-8", ZelServerVersion{8, 0, 0}, std::nullopt},
           {"mariadb-10.11.6", std::nullopt, ZelServerVersion{10, 11, 6}},
           {"mysql-5.7.0", ZelServerVersion{5, 7, 0}, std::nullopt},
           {"mysql-999.999.999", ZelServerVersion{999, 999, 999}, std::nullopt},
       }) {
    std::optional<ZelServerFloor> floor = ParseServerFloor(c.text);
    ASSERT_TRUE(floor) << c.text;
    EXPECT_EQ(floor->mysql, c.mysql) << c.text;
    EXPECT_EQ(floor->mariadb, c.mariadb) << c.text;
  }
  // Besides malformed texts, this refuses well-formed ones: a vendor named twice, versions older
  // than are supported (5.5), and a part of four digits, 999 being the largest taken above.
  for (const char* text :
       {"", "mysql", "mysql-", "mysql-5.7.", "mysql-5..7", "mysql-5.7.9.1", "mysql-5.7,mysql-8.0",
        "postgres-15", "mysql-5.5.62", "mariadb-5.5", "mysql-5.7,", ",mysql-5.7", "mysql 5.7",
        "mysql-+5.7", "mysql-1000", "mysql-5.7;DROP"}) {
    EXPECT_FALSE(ParseServerFloor(text)) << text;
  }
}

// Each part of a version is ASCII digits alone: a sign, a blank, a leading zero or a character
// that only looks like a digit is refused wherever it stands, rather than read as a number
// that the sentences would then print ("MySQL 5.7.-1").
TEST(ServerFloorTest, RefusesAnyPartThatIsNotPlainDigits) {
  for (const char* text : {
           "mysql-5.7.-1",
           "mysql--5.7",
           "mysql-5.-7",
           "mysql-5.7.+1",
           "mysql-5.7.9-log",
           "mysql-5.7.9 ",
           "mysql- 5.7",
           "mysql-5. 7",
           "mysql-5.7.\t9",
           "mysql-05.7",
           "mysql-5.07",
           "mysql-5.7.09",
           "mysql-5.7.00",
           "mysql-0x5.7",
           "mysql-5e0",
           "mysql-5.7.9\n",
           "mariadb-10.2.2,mysql-5.7.-1",
           "mysql-5.7,mariadb-10.-2",
           "mysql-\xd9\xa5.7",      // ARABIC-INDIC DIGIT FIVE
           "mysql-\xef\xbc\x95.7",  // FULLWIDTH DIGIT FIVE
       }) {
    EXPECT_FALSE(ParseServerFloor(text)) << text;
  }
  // The text has 9 characters and the length is 10, so the NUL is part of what is parsed and must
  // be refused like any other character after the digits.
  EXPECT_FALSE(ParseServerFloor(std::string_view("mysql-5.7\0", 10)));
}

TEST(ServerFloorTest, TheOldestServerDecides) {
  struct Case {
    const char* text;
    int key_prefix;
    bool checks, triggers, counters, datetime_now;
  };
  ZelServerFloor defaults;
  EXPECT_EQ(defaults.Text(), "MySQL 5.7.9 and MariaDB 10.2.2");
  EXPECT_EQ(defaults.KeyPrefixBytes(), 3072);
  EXPECT_EQ(defaults.IndexBytes(), 3072);
  // The rows stand on both sides of each limit: MySQL 5.7.8 gives a key prefix of 767 bytes and
  // 5.7.9 gives 3072. With two vendors the weaker answer wins: MySQL 8.0.16 keeps its counters,
  // MariaDB 10.2.3 does not, so that pair answers false.
  for (const Case& c : std::vector<Case>{
           {"mysql-5.7.9,mariadb-10.2.2", 3072, false, false, false, true},
           {"mysql-5.7.8", 767, false, true, false, true},
           {"mysql-5.6", 767, false, false, false, false},
           {"mysql-5.6.5", 767, false, false, false, true},
           {"mariadb-10.2.1", 767, true, false, false, true},
           {"mariadb-10.1", 767, false, false, false, true},
           {"mariadb-10.0.0", 767, false, false, false, false},
           {"mariadb-10.2.4", 3072, true, true, true, true},
           {"mysql-8.0.16", 3072, true, true, true, true},
           {"mysql-8.0.15", 3072, false, true, true, true},
           {"mysql-8.0.16,mariadb-10.2.3", 3072, true, true, false, true},
           {"mysql-5.6,mariadb-10.6", 767, false, false, false, false},
       }) {
    ZelServerFloor floor = *ParseServerFloor(c.text);
    EXPECT_EQ(floor.KeyPrefixBytes(), c.key_prefix) << c.text;
    // Only the prefix of one column depends on the version; the whole index has 3072 bytes on each
    // floor here.
    EXPECT_EQ(floor.IndexBytes(), 3072) << c.text;
    EXPECT_EQ(floor.ChecksEnforced(), c.checks) << c.text;
    EXPECT_EQ(floor.MultipleTriggersPerEvent(), c.triggers) << c.text;
    EXPECT_EQ(floor.AutoIncrementPersisted(), c.counters) << c.text;
    EXPECT_EQ(floor.DatetimeCurrentTimestamp(), c.datetime_now) << c.text;
  }
  EXPECT_EQ(ParseServerFloor("mariadb-10.1")->Text(), "MariaDB 10.1.0");
}

}  // namespace
