/*
 * Checks the conversion between OLE dates, which count days from 1899-12-30 with the time as a
 * fraction, and civil date and time. The parameterised test converts each date to civil fields and
 * back again; the separate tests cover rounding, the stretch just below day 0 and values that must
 * be refused.
 */
#include "platform/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

namespace zel {
namespace {

struct OleCase {
  double date;
  int year, month, day, hour, minute, second;
};

std::ostream& operator<<(std::ostream& os, const OleCase& c) { return os << c.date; }

class OleDateConverts : public testing::TestWithParam<OleCase> {};

TEST_P(OleDateConverts, BothWays) {
  const OleCase& c = GetParam();
  auto t = CivilFromOleDateToSecond(c.date);
  ASSERT_TRUE(t.has_value()) << c.date;
  EXPECT_EQ(t->year, c.year) << c.date;
  EXPECT_EQ(t->month, c.month) << c.date;
  EXPECT_EQ(t->day, c.day) << c.date;
  EXPECT_EQ(t->hour, c.hour) << c.date;
  EXPECT_EQ(t->minute, c.minute) << c.date;
  EXPECT_EQ(t->second, c.second) << c.date;
  // The way back starts from the converted value, so it also checks that the two functions agree.
  // The tolerance of 1e-9 days is about 86 microseconds.
  auto back = OleDateFromCivil(*t);
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(*back, c.date, 1e-9) << c.date;
}

// For -1.25 the whole part -1 gives 1899-12-29 and the fraction 0.25 gives 06:00. Days 60 and 61
// are 28 February and 1 March, as 1900 was no leap year. The last two cases are the ends of the
// range, in the years 100 and 9999.
INSTANTIATE_TEST_SUITE_P(
    Dates, OleDateConverts,
    testing::Values(OleCase{0.0, 1899, 12, 30, 0, 0, 0}, OleCase{1.0, 1899, 12, 31, 0, 0, 0},
                    OleCase{2.5, 1900, 1, 1, 12, 0, 0},
                    // Before day 0 the fraction still counts forward from midnight.
                    OleCase{-1.25, 1899, 12, 29, 6, 0, 0}, OleCase{-1.0, 1899, 12, 29, 0, 0, 0},
                    OleCase{45322.0 + (13 * 3600 + 45 * 60) / 86400.0, 2024, 1, 31, 13, 45, 0},
                    OleCase{60.0, 1900, 2, 28, 0, 0, 0}, OleCase{61.0, 1900, 3, 1, 0, 0, 0},
                    OleCase{-657434.0, 100, 1, 1, 0, 0, 0},
                    OleCase{2958465.0 + 86399.0 / 86400.0, 9999, 12, 31, 23, 59, 59}),
    // Named after the civil time, which tells the cases apart.
    [](const testing::TestParamInfo<OleCase>& info) {
      const OleCase& c = info.param;
      char name[32];
      std::snprintf(name, sizeof name, "%04d_%02d_%02d_%02d%02d%02d", c.year, c.month, c.day,
                    c.hour, c.minute, c.second);
      return std::string(name);
    });

TEST(OleDateTest, RoundsToTheNearestSecondAcrossMidnight) {
  // 0.2 seconds before midnight is 23:59:59.8 on 30 December, which rounds up into the 31st.
  auto t = CivilFromOleDateToSecond(1.0 - 0.2 / 86400.0);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->day, 31);
  EXPECT_EQ(t->hour, 0);
  // Before day 0 a time just before midnight also rounds to the next civil day:
  // 1899-12-29 23:59:59.8 gives 1899-12-30 00:00:00.
  t = CivilFromOleDateToSecond(-1.0 - (86400.0 - 0.2) / 86400.0);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->day, 30);
  EXPECT_EQ(t->hour, 0);
  // This variant keeps the part of a second: a quarter second past noon stays 0.25 and is not
  // rounded.
  auto ms = CivilFromOleDate(0.5 + 0.25 / 86400.0);
  ASSERT_TRUE(ms.has_value());
  EXPECT_EQ(ms->second, 0);
  EXPECT_DOUBLE_EQ(ms->fraction, 0.25);
}

TEST(OleDateTest, ReadsTimesBetweenMinusOneAndZeroOnDayZero) {
  // -0.5 and 0.5 are the same moment, noon of 1899-12-30.
  auto t = CivilFromOleDate(-0.5);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->year, 1899);
  EXPECT_EQ(t->month, 12);
  EXPECT_EQ(t->day, 30);
  EXPECT_EQ(t->hour, 12);
}

TEST(OleDateTest, RejectsValuesOutsideTheRange) {
  // The first two lie one whole day beyond either end of the range.
  EXPECT_FALSE(CivilFromOleDate(-657435.0).has_value());
  EXPECT_FALSE(CivilFromOleDate(2958466.0).has_value());
  EXPECT_FALSE(CivilFromOleDate(std::numeric_limits<double>::quiet_NaN()).has_value());
  EXPECT_FALSE(CivilFromOleDate(std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(OleDateFromCivil(CivilTime{2023, 2, 29}).has_value());
  EXPECT_FALSE(OleDateFromCivil(CivilTime{99, 12, 31}).has_value());
  EXPECT_FALSE(OleDateFromCivil(CivilTime{2024, 1, 1, 24}).has_value());
  EXPECT_FALSE(OleDateFromCivil(CivilTime{2024, 1, 1, 0, 0, 0, 1.0}).has_value());
  // Years divisible by 100 are leap years only when divisible by 400: 2000 is, 1900 is not.
  EXPECT_TRUE(OleDateFromCivil(CivilTime{2000, 2, 29}).has_value());
  EXPECT_FALSE(OleDateFromCivil(CivilTime{1900, 2, 29}).has_value());
}

}  // namespace
}  // namespace zel
