/*
 * Converts between civil times and OLE dates by way of a whole day count relative to 1970-01-01.
 * Both directions treat the sign specially: the whole part selects the day and the size of the
 * fraction gives the time, also for negative dates. The two reading functions share CivilFromOle
 * and differ only in the units per day to which it rounds.
 */
#include "platform/ole_date.h"

#include <cmath>

namespace zel {
namespace {

// Days from 1970-01-01 to a civil date (H. Hinnant's algorithm); month 1 to 12.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps the month offsets below the same in every year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1899-12-30: era 4, yoe 299, doy 304 and doe 109511, so 584388 + 109511 - 719468 = -25569.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Years here begin in March, so January and February get back the year that DaysFromCivil took
  // off.
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// 1899-12-30, day 0 of OLE dates, counted from 1970-01-01.
const int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);
// Exclusive bounds of the OLE range: day -657434 is 0100-01-01 (its times run towards
// -657435), day 2958465 is 9999-12-31.
constexpr double kOleDateLow = -657435.0;
constexpr double kOleDateHigh = 2958466.0;

std::optional<CivilTime> CivilFromOle(double date, int64_t units_per_day) {
  // Written as a negated range so that NaN, which fails every comparison, is rejected before the
  // conversions to integers.
  if (!(date > kOleDateLow && date < kOleDateHigh)) {
    return std::nullopt;
  }
  double whole = std::trunc(date);
  // For -1.25 this gives day -1 and part 0.25, hence 06:00. Values between -1 and 0 fall on day 0,
  // so -0.25 and 0.25 read the same.
  double part = std::fabs(date - whole);
  int64_t units = std::llround(part * static_cast<double>(units_per_day));
  int64_t days = static_cast<int64_t>(whole);
  // To the second, -1.9999999 has a part of 86399.99 units, rounded to 86400, so day -1 becomes
  // day 0 at 00:00.
  if (units >= units_per_day) {
    // Rounded up to the next midnight: one civil day later whatever the sign of the date.
    units -= units_per_day;
    ++days;
  }
  CivilTime t;
  CivilFromDays(kOleEpoch + days, t.year, t.month, t.day);
  // Rounding up in the last moment of 9999-12-31 carries into year 10000.
  if (t.year > 9999) return std::nullopt;
  const int64_t units_per_second = units_per_day / 86400;
  int64_t seconds = units / units_per_second;
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  t.fraction =
      static_cast<double>(units % units_per_second) / static_cast<double>(units_per_second);
  return t;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsValidCivilDate(int year, int month, int day) {
  // The month needs no test of its own: DaysInMonth gives 0 for a bad one, and no day from 1 up
  // passes.
  return year >= 100 && year <= 9999 && day >= 1 && day <= DaysInMonth(year, month);
}

std::optional<double> OleDateFromCivil(const CivilTime& time) {
  if (!IsValidCivilDate(time.year, time.month, time.day)) return std::nullopt;
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59 || !(time.fraction >= 0 && time.fraction < 1)) {
    return std::nullopt;
  }
  double days = static_cast<double>(
      DaysFromCivil(time.year, static_cast<unsigned>(time.month), static_cast<unsigned>(time.day)) -
      kOleEpoch);
  double part = (time.hour * 3600.0 + time.minute * 60.0 + time.second + time.fraction) / 86400.0;
  // Before day 0 the time is subtracted to move away from zero: 1899-12-29 06:00 is -1 - 0.25 =
  // -1.25.
  return days >= 0 ? days + part : days - part;
}

std::optional<CivilTime> CivilFromOleDate(double date) {
  return CivilFromOle(date, int64_t{86400} * 1000);
}

std::optional<CivilTime> CivilFromOleDateToSecond(double date) { return CivilFromOle(date, 86400); }

}  // namespace zel
