/*
 * Checks that ParseDateTimeText turns free-form date and time texts into separate fields, or into
 * an empty optional when the text has no known form or names an impossible date. One parameterized
 * suite compares the fields of accepted texts, and a second runs over texts that must be refused.
 * A new form belongs in the first list, and its near misses in the second.
 */
#include "platform/date_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_names.h"

namespace zel {
namespace {

// The fraction is kept apart from the whole seconds: 13:45:07.25 gives second 7 and fraction 0.25.
struct ReadCase {
  const char16_t* text;
  int year, month, day, hour, minute, second;
  double fraction;
};

// GoogleTest prints a failing row through this operator, which it finds because it shares the
// namespace of ReadCase.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << ToUtf8(c.text); }

class DateReaderReads : public testing::TestWithParam<ReadCase> {};

TEST_P(DateReaderReads, TheFieldsOfTheText) {
  const ReadCase& c = GetParam();
  auto t = ParseDateTimeText(c.text);
  // Stops the test here, since the lines below dereference the optional.
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->year, c.year);
  EXPECT_EQ(t->month, c.month);
  EXPECT_EQ(t->day, c.day);
  EXPECT_EQ(t->hour, c.hour);
  EXPECT_EQ(t->minute, c.minute);
  EXPECT_EQ(t->second, c.second);
  EXPECT_DOUBLE_EQ(t->fraction, c.fraction);
}

// The separator decides the order: 02/03/2024 is 3 February, but 02.03.2024 is 2 March. Two-digit
// years fall into two centuries, 99 giving 1999 and 29 giving 2029. With AM or PM, hour 12 is the
// special case: 12:00 AM is hour 0 and 12:30 PM stays 12, while 1:45 PM becomes 13.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateReaderReads,
    testing::Values(
        // ISO dates and date-times.
        ReadCase{u"2024-01-31", 2024, 1, 31, 0, 0, 0, 0},
        ReadCase{u"2024-01-31 13:45:00", 2024, 1, 31, 13, 45, 0, 0},
        ReadCase{u"2024-01-31 13:45:07.25", 2024, 1, 31, 13, 45, 7, 0.25},
        ReadCase{u"2024-01-31T13:45:00", 2024, 1, 31, 13, 45, 0, 0},
        ReadCase{u"  2024-1-5\t08:05  ", 2024, 1, 5, 8, 5, 0, 0},
        ReadCase{u"2024/02/29", 2024, 2, 29, 0, 0, 0, 0},
        ReadCase{u"1999-11-15", 1999, 11, 15, 0, 0, 0, 0},
        // Month/day/year with slashes or dashes; a first number over 12 is the day.
        ReadCase{u"1/31/2024", 2024, 1, 31, 0, 0, 0, 0},
        ReadCase{u"01-31-2024 1:45 PM", 2024, 1, 31, 13, 45, 0, 0},
        ReadCase{u"02/03/2024", 2024, 2, 3, 0, 0, 0, 0},
        ReadCase{u"31-01-2024", 2024, 1, 31, 0, 0, 0, 0},
        ReadCase{u"15-11-1999", 1999, 11, 15, 0, 0, 0, 0},
        ReadCase{u"11-12-1999", 1999, 11, 12, 0, 0, 0, 0},
        ReadCase{u"12/31/99", 1999, 12, 31, 0, 0, 0, 0},
        ReadCase{u"1/2/29", 2029, 1, 2, 0, 0, 0, 0},
        // Day.month.year with points.
        ReadCase{u"31.01.2024", 2024, 1, 31, 0, 0, 0, 0},
        ReadCase{u"02.03.2024 23:59:59", 2024, 3, 2, 23, 59, 59, 0},
        // Month names.
        ReadCase{u"31 Jan 2024", 2024, 1, 31, 0, 0, 0, 0},
        ReadCase{u"January 31, 2024", 2024, 1, 31, 0, 0, 0, 0},
        ReadCase{u"31-jan-2024 10:00", 2024, 1, 31, 10, 0, 0, 0},
        ReadCase{u"2024-Sept-01", 2024, 9, 1, 0, 0, 0, 0},
        // Times alone are on 1899-12-30; AM and PM.
        ReadCase{u"13:45", 1899, 12, 30, 13, 45, 0, 0},
        ReadCase{u"13:45:30", 1899, 12, 30, 13, 45, 30, 0},
        ReadCase{u"1:45:30 pm", 1899, 12, 30, 13, 45, 30, 0},
        ReadCase{u"1:45PM", 1899, 12, 30, 13, 45, 0, 0},
        ReadCase{u"12:00 AM", 1899, 12, 30, 0, 0, 0, 0},
        ReadCase{u"12:30 PM", 1899, 12, 30, 12, 30, 0, 0},
        ReadCase{u"5 PM", 1899, 12, 30, 17, 0, 0, 0},
        ReadCase{u"00:00:00", 1899, 12, 30, 0, 0, 0, 0},
        ReadCase{u"10:10:30.5", 1899, 12, 30, 10, 10, 30, 0.5},
        // The time may come first.
        ReadCase{u"13:45 2024-01-31", 2024, 1, 31, 13, 45, 0, 0}),
    // The forms differ in their separators, so these are spelled out.
    [](const testing::TestParamInfo<ReadCase>& info) {
      return test::SpelledCaseName(info.param.text);
    });

class DateReaderRejects : public testing::TestWithParam<const char16_t*> {};

TEST_P(DateReaderRejects, TextsOfNoFormOrDatesThatDoNotExist) {
  EXPECT_FALSE(ParseDateTimeText(GetParam()).has_value()) << ToUtf8(GetParam());
}

// Several of these sit right beside an accepted form. A bare 12 after a date is no time, though 5
// PM is; 13:00 PM and 0:30 AM lie outside the 1 to 12 range of a marked hour; 13:45.5 has a
// fraction without seconds; 2024-01/31 mixes separators. 2023-02-29 fails because 2023 is no leap
// year, and 0099 is not read as the short year 99. The last text uses non-ASCII digits, which do
// not count as digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateReaderRejects,
    testing::Values(u"", u"   ", u"Now()", u"2024-13-01", u"2023-02-29", u"2024-02-30",
                    u"31/02/2024", u"13/13/2024", u"0000-00-00", u"0000-00-00 00:00:00",
                    u"2012-00-15", u"24:00", u"12:60", u"12:00:60", u"13:00 PM", u"0:30 AM",
                    u"2024-01-31 12", u"2024-01", u"2024-01-31-05", u"2024-01/31", u"12/31",
                    u"1/2/3/4", u"2024-01-31 13:45 14:00", u"13:45:", u"13:45.5", u"12345-1-1",
                    u"0099-01-01", u"31 Foo 2024", u"2024-01-31 13:45:00+02", u"2024-01-31 x",
                    u"\u0661\u0662:00"),
    [](const testing::TestParamInfo<const char16_t*>& info) { return test::CaseName(info.param); });

}  // namespace
}  // namespace zel
