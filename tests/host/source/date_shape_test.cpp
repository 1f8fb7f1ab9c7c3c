/*
 * Runs DateShapeOf over a table of texts and checks both its results, the shape and the number of
 * fraction digits. A text has a shape only if it is a real calendar date or time of day, written
 * in full.
 */
#include "host/source/date_shape.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ShapeCase {
  const char* text;
  ZelDateShape shape;
  int fraction;
};
// GoogleTest finds this function by argument-dependent lookup and names a failing case by its text
// instead of dumping the bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class DateShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(DateShapeTest, AcceptsOnlyTextsMySQLGivesBackUnchanged) {
  // Starts at -1, which no case expects, so a refused text must have its fraction set to 0 as
  // well.
  int fraction = -1;
  EXPECT_EQ(DateShapeOf(GetParam().text, &fraction), GetParam().shape) << GetParam().text;
  EXPECT_EQ(fraction, GetParam().fraction) << GetParam().text;
}

using S = ZelDateShape;
// 1900 is no leap year, being divisible by 100 but not by 400, while 2000 is. Six fraction digits
// pass and seven do not.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateShapeTest,
    testing::Values(ShapeCase{"2012-03-04", S::kDate, 0}, ShapeCase{"2024-02-29", S::kDate, 0},
                    ShapeCase{"2023-02-29", S::kNone, 0},  // not a leap year
                    ShapeCase{"1900-02-29", S::kNone, 0}, ShapeCase{"2000-02-29", S::kDate, 0},
                    ShapeCase{"2012-04-31", S::kNone, 0}, ShapeCase{"2012-13-01", S::kNone, 0},
                    ShapeCase{"0000-00-00", S::kNone, 0}, ShapeCase{"0999-12-31", S::kNone, 0},
                    ShapeCase{"2012-3-4", S::kNone, 0},  // MySQL would pad it
                    ShapeCase{"2012-03-04 05:06:07", S::kDateTime, 0},
                    ShapeCase{"2012-03-04 05:06:07.5", S::kDateTime, 1},
                    ShapeCase{"2012-03-04 05:06:07.123456", S::kDateTime, 6},
                    ShapeCase{"2012-03-04 05:06:07.1234567", S::kNone, 0},
                    ShapeCase{"2012-03-04 05:06:07.", S::kNone, 0},
                    ShapeCase{"2012-03-04T05:06:07", S::kNone, 0},
                    ShapeCase{"2012-03-04 05:06:07Z", S::kNone, 0},
                    ShapeCase{"2012-03-04 24:00:00", S::kNone, 0},
                    ShapeCase{"2012-03-04 05:06", S::kNone, 0}, ShapeCase{"05:06:07", S::kTime, 0},
                    ShapeCase{"23:59:59.25", S::kTime, 2}, ShapeCase{"25:00:00", S::kNone, 0},
                    ShapeCase{"", S::kNone, 0}, ShapeCase{"yesterday", S::kNone, 0}));

}  // namespace
