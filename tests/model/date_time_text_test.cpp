/*
 * Runs texts through the DateTimeText constructor and compares what it leaves in its members. A
 * table of cases feeds one parameterized body, which checks the validity flag and the six numbers;
 * a piece the text does not give is expected as 0. A separate test looks at the string parts,
 * where the fraction and the zone are cut off the time before the numbers are compared.
 */
#include "model/date_time_text.h"

#include <gtest/gtest.h>

#include <string>

#include "case_names.h"

namespace {

struct DateTimeCase {
  const char16_t* text;
  // Compared with Valid on its own, because a text that is not read can still leave a number
  // behind: 2012-13-14 expects valid 0 together with year 2012.
  int valid;
  int year, month, day, hour, minute, second;
};

// For printing the case in a failure message.
void PrintTo(const DateTimeCase& c, std::ostream* os) { *os << zel::ToUtf8(c.text); }

class DateTimeTextTest : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(DateTimeTextTest, ReadsTheText) {
  const DateTimeCase& c = GetParam();
  DateTimeText read(c.text);
  EXPECT_EQ(read.Valid, c.valid);
  EXPECT_EQ(read.Year, c.year);
  EXPECT_EQ(read.Month, c.month);
  EXPECT_EQ(read.Day, c.day);
  EXPECT_EQ(read.Hour, c.hour);
  EXPECT_EQ(read.Minute, c.minute);
  EXPECT_EQ(read.Second, c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeTextTest,
    ::testing::Values(
        // A date and a time that the locale reads directly.
        DateTimeCase{u"2024-01-31 13:45:10", 1, 2024, 1, 31, 13, 45, 10},
        DateTimeCase{u"  2024-01-31  ", 1, 2024, 1, 31, 0, 0, 0},
        DateTimeCase{u"13:45:10 2024-01-31", 1, 2024, 1, 31, 13, 45, 10},
        DateTimeCase{u"1/31/2024", 1, 2024, 1, 31, 0, 0, 0},
        DateTimeCase{u"31.01.2024", 1, 2024, 1, 31, 0, 0, 0},
        DateTimeCase{u"1899-12-30", 1, 1899, 12, 30, 0, 0, 0},
        // A time alone: no date.
        DateTimeCase{u"10:20:30", 1, 0, 0, 0, 10, 20, 30},
        DateTimeCase{u"10:10:30.5+02:00", 1, 0, 0, 0, 10, 10, 30},
        // Zero pieces, found through the marker; the time still comes from the time part.
        DateTimeCase{u"2012-00-15", 1, 2012, 0, 15, 0, 0, 0},
        DateTimeCase{u"2012-11-00", 1, 2012, 11, 0, 0, 0, 0},
        DateTimeCase{u"00.03.2012", 1, 2012, 3, 0, 0, 0, 0},
        DateTimeCase{u"0000-00-00", 1, 0, 0, 0, 0, 0, 0},
        DateTimeCase{u"0000-00-00 00:00:00", 1, 0, 0, 0, 0, 0, 0},
        DateTimeCase{u"2012-00-15 08:30:00", 1, 2012, 0, 15, 8, 30, 0},
        DateTimeCase{u"2012-07-07", 1, 2012, 7, 7, 0, 0, 0},
        // Not read.
        DateTimeCase{u"", 0, 0, 0, 0, 0, 0, 0}, DateTimeCase{u"Now()", 0, 0, 0, 0, 0, 0, 0},
        DateTimeCase{u"CURRENT_TIMESTAMP", 0, 0, 0, 0, 0, 0, 0},
        DateTimeCase{u"12-05-11", 0, 0, 0, 0, 0, 0, 0},
        DateTimeCase{u"2012-01", 0, 0, 0, 0, 0, 0, 0},
        DateTimeCase{u"2012-13-14", 0, 2012, 0, 0, 0, 0, 0},
        DateTimeCase{u"10:1x:00", 0, 0, 0, 0, 0, 0, 0}),
    [](const auto& info) { return zel::test::CaseName(info.param.text); });

TEST(DateTimeTextTest, SplitsFractionAndZoneOffTheTime) {
  // The text has no date, so it splits into 10:10:30, .5 and +02, and only HasTime is set.
  DateTimeText read(u"10:10:30.5+02");
  EXPECT_EQ(read.Valid, 1);
  EXPECT_EQ(read.TimePart, u"10:10:30");
  EXPECT_EQ(read.FractionPart, u".5");
  EXPECT_EQ(read.ZonePart, u"+02");
  EXPECT_EQ(read.HasTime, 1);
  EXPECT_EQ(read.HasDate, 0);
  EXPECT_EQ(read.Hour, 10);
  EXPECT_EQ(read.Second, 30);

  // The date holds minus signs too, so only the one behind the time may start the zone. Combined
  // leaves the zone out, and Hour stays 10: the offset is split off, not applied.
  DateTimeText minus(u"2024-01-31 10:00:00-05");
  EXPECT_EQ(minus.DatePart, u"2024-01-31");
  EXPECT_EQ(minus.ZonePart, u"-05");
  EXPECT_EQ(minus.Combined, u"2024-01-31 10:00:00");
  EXPECT_EQ(minus.Year, 2024);
  EXPECT_EQ(minus.Hour, 10);
}

}  // namespace
